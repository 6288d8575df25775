"""Two runs of a scenario side by side: the Wine run and the host's, or any
two of the Wine, host and runner runs (docs/differential.md)."""

import os

from suite import checks
from suite.product import HOST_WINDOWS_FOLDER, INSTALLER_NAME, PROGRESS_CAPTION


def normalised(text, stage):
    """A text of a run with the Windows folder written as the host writes it."""
    windows_folder = stage.side.windows_folder
    if isinstance(text, str) and windows_folder != HOST_WINDOWS_FOLDER:
        return text.replace(windows_folder + "\\", HOST_WINDOWS_FOLDER + "\\")
    return text


def seen(stage, events):
    """What a person saw in one run, comparable across the platforms: the
    windows with their control texts, and the message boxes."""
    shown = []
    for e in events:
        if e["event"] == "window":
            controls = [(c["id"], c["class"].lower(), normalised(c["text"], stage))
                        for c in e["controls"]]
            if e["caption"] == PROGRESS_CAPTION:
                # The robot polls: it may first see the window after its first
                # status text has replaced "  Please wait...".
                controls = [c[:2] for c in controls]
            shown.append(("window", e["caption"], controls))
        elif e["event"] == "messagebox":
            text = stage.departures.get(e["text"], e["text"])
            shown.append(("messagebox", e["caption"], normalised(text, stage), e["icon"],
                          e["buttons"], e["answer"], e["status"]))
        elif e["event"] == "exit":
            shown.append(("exit", e["code"]))
    return shown


def tree(folder):
    """Relative path -> bytes (None for a folder) of everything under `folder`."""
    result = {}
    if not os.path.isdir(folder):
        return result
    for base, folders, files in os.walk(folder):
        for name in folders:
            result[os.path.relpath(os.path.join(base, name), folder)] = None
        for name in files:
            path = os.path.join(base, name)
            try:
                with open(path, "rb") as f:
                    result[os.path.relpath(path, folder)] = f.read()
            except OSError as error:
                result[os.path.relpath(path, folder)] = f"unreadable: {error.strerror}"
    return result


def installed(stage):
    """What the runs left on C: (the prefix's own folders left out) and on D:."""
    result = {}
    drive_c = stage.side.drive_folder("c")
    ignored = stage.side.preinstalled()
    for name in sorted(os.listdir(drive_c)) if os.path.isdir(drive_c) else []:
        if name not in ignored:
            for path, data in tree(os.path.join(drive_c, name)).items():
                result[windows_name("C:", name, path)] = data
            result[windows_name("C:", name)] = None
    for path, data in tree(stage.side.media).items():
        result[windows_name("D:", path)] = data
    return result


def windows_name(drive, *parts):
    return drive + "\\" + "\\".join(p.replace("/", "\\") for p in parts)


def links(stage):
    programs = stage.side.programs_folder()
    if not os.path.isdir(programs):
        return None
    return {name: checks.link_fields(os.path.join(programs, name), stage.side.code_page)
            for name in sorted(os.listdir(programs))}


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def compare(wine, host_stage, report):
    """The checks that two runs of a scenario agree; `report(condition, what)`
    counts each."""
    one, other = wine.side.name, host_stage.side.name
    report(len(wine.played) == len(host_stage.played),
           f"runs: {len(wine.played)} on {one}, {len(host_stage.played)} on {other}")
    for number, (w, h) in enumerate(zip(wine.played, host_stage.played), 1):
        ws, hs = seen(wine, w.events), seen(host_stage, h.events)
        report(ws == hs, f"run{number}: the same windows and boxes in the same order"
               + ("" if ws == hs else f"\n    {one}: {ws}\n    {other}: {hs}"))

    # The same files with the same bytes; the installer itself (row 33) is
    # each platform's own program, identical to its own kit's copy.
    w_files, h_files = installed(wine), installed(host_stage)
    report(sorted(w_files) == sorted(h_files), "the same files and folders on C: and D:"
           + ("" if sorted(w_files) == sorted(h_files) else
              f"\n    only on {one}: {sorted(set(w_files) - set(h_files))}"
              f"\n    only on {other}: {sorted(set(h_files) - set(w_files))}"))
    # So is a copy of it that the kit starts under another name.
    programs = {INSTALLER_NAME.lower(), wine.side.installer_name.lower()}
    differing = []
    for path in sorted(set(w_files) & set(h_files)):
        if path.rsplit("\\", 1)[-1].lower() in programs and isinstance(w_files[path], bytes):
            if (w_files[path] != read_or_none(os.path.join(wine.side.kit, INSTALLER_NAME)) or
                    h_files[path] != read_or_none(os.path.join(host_stage.side.kit,
                                                               INSTALLER_NAME))):
                differing.append(path)
        elif w_files[path] != h_files[path]:
            differing.append(path)
    report(not differing, f"the same bytes in every file (differing: {differing})")

    # The shortcuts as lnkinfo reads them.
    w_links, h_links = links(wine), links(host_stage)
    report(w_links == h_links, "the same shortcut files with the same target, working folder "
           f"and description\n    {one}: {w_links}\n    {other}: {h_links}"
           if w_links != h_links else "the same shortcuts")

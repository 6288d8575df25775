"""One runner per side, each returning the run as one transcript form: the
robot's events (tests/e2e/robot) of window, type, press, messagebox, status
and exit, plus timeout, unused and error when the run itself went wrong.

- Wine: the x86_64 Install.exe under Wine, played by the robot (`run_robot`).
- host: the host build's Install.EXE with answer lines on standard input
  (docs/terminal.md), its ZARQUEL_TRACE (docs/trace.md) read back (`run_host`).
- runner: the same for the i686 product run by Win32Run (`run_host` with the
  runner's command).
"""

import json
import os
import signal
import subprocess
import time

from suite import machines
from suite.product import (ANSWERS, DESTINATION_FIELD, ICONS, SETUP_CAPTION, STATUS_CONTROL,
                           Box)

# The host's desktop, docs/terminal.md.
HOST_DESKTOP = [0, 0, 640, 480]
# The classic frame of a window with a caption: 3 pixels on each side and a
# title bar of 19 more at the top.
FRAME = (3, 3 + 19, 3, 3)


def read_transcript(path):
    """The events of a transcript or trace: one JSON object a line."""
    events = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    events.append(json.loads(line))
    return events


def read_transcript_safely(path):
    """The complete lines of a transcript that is still being written."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    return [json.loads(line) for line in text.split("\n")[:-1] if line.strip()]


# ---- Wine: the robot -------------------------------------------------------------


def run_robot(machine, robot, installer, actions, name, timeout=60, on_pause=None):
    """Runs the robot on `installer` (a Windows path) in the Wine `machine`
    with the scenario `actions` ("type TEXT", "press OK", "answer Cancel") and
    returns its transcript.

    With `on_pause`, the robot stops at each window; on_pause(event) is called
    (for a screenshot) and the robot goes on afterwards.
    """
    scenario = os.path.join(machine.folder, name + ".scenario")
    transcript = os.path.join(machine.folder, name + ".transcript")
    log_path = os.path.join(machine.folder, name + ".log")
    with open(scenario, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(f"timeout {timeout}\n")
        for action in actions:
            f.write(action + "\n")
    if os.path.exists(transcript):
        os.remove(transcript)
    args = [installer, machines.windows_path(scenario), machines.windows_path(transcript)]
    pause_folder = None
    if on_pause:
        pause_folder = os.path.join(machine.folder, name + ".pause")
        os.makedirs(pause_folder, exist_ok=True)
        args.append(machines.windows_path(pause_folder))
    process = machine.start(robot, args, log_path)
    deadline = time.monotonic() + timeout + 30
    handled = 0
    while process.poll() is None and time.monotonic() < deadline:
        if on_pause:
            pauses = [e for e in read_transcript_safely(transcript) if e["event"] == "pause"]
            for event in pauses[handled:]:
                on_pause(event)
                open(os.path.join(pause_folder, event["name"] + ".done"), "w").close()
            handled = len(pauses)
        time.sleep(0.1)
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        machines.log(f"robot did not finish within {timeout + 30} s")
    return read_transcript(transcript)


# ---- The host platform: answer lines in, trace out ------------------------------------


def answer_lines(actions):
    """The answer lines (docs/terminal.md) of robot actions."""
    lines = []
    for action in actions:
        verb, _, rest = action.partition(" ")
        lines.append("text " + rest if verb == "type" else rest.lower())
    return lines


def replay_lines(transcript):
    """The answer lines that do on the host what the robot did under Wine:
    every text typed, button pressed and message box answered, in order."""
    lines = []
    for event in transcript:
        if event["event"] == "type":
            lines.append("text " + event["text"])
        elif event["event"] == "press":
            lines.append(event["button"].lower())
        elif event["event"] == "messagebox":
            lines.append(event["answer"].lower())
    return lines


def run_host(command, prefix, folder, lines, name, timeout=60, user=False, env=None,
             answers_all=True):
    """Runs `command` (the host installer, or Win32Run and the product) in the
    host `prefix` with `lines` on its standard input, as root or as the
    ordinary user, with nothing but the prefix, the trace and `env` in its
    environment; returns the run in the robot's transcript form.

    With `answers_all`, the lines must answer everything the installer asks;
    without, what comes after them takes its default answer at the end of
    input, as the robot presses OK in a box that the actions do not answer."""
    trace = os.path.join(folder, name + ".trace")
    log_path = os.path.join(folder, name + ".log")
    data = "".join(line + "\n" for line in lines)
    with open(os.path.join(folder, name + ".input"), "w", encoding="utf-8") as f:
        f.write(data)
    if os.path.exists(trace):
        os.remove(trace)
    environment = {"ZARQUEL_PREFIX": prefix.path, "ZARQUEL_TRACE": trace, "HOME": folder,
                   "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", **(env or {})}
    with open(log_path, "wb") as out:
        if user:
            process = subprocess.Popen(machines.as_user(command, environment),
                                       stdin=subprocess.PIPE, stdout=out,
                                       stderr=subprocess.STDOUT, cwd=folder,
                                       start_new_session=True)
        else:
            process = subprocess.Popen(command, env=environment, stdin=subprocess.PIPE,
                                       stdout=out, stderr=subprocess.STDOUT, cwd=folder,
                                       start_new_session=True)
        try:
            process.communicate(data.encode("utf-8"), timeout)
            code = process.returncode
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            code = None
    with open(log_path, "rb") as f:
        output = f.read().decode("utf-8", errors="replace")
    events = translate(read_transcript(trace))
    events.append({"event": "timeout"} if code is None else {"event": "exit", "code": code})
    # Every answer line must have been read, and nothing more asked for.
    echoed = [line[2:] for line in output.splitlines() if line.startswith("> ")]
    if echoed != lines:
        events.append({"event": "unused", "verb": "lines", "argument": lines[len(echoed):]})
    for marker in ("(end of input)", "(not an answer") if answers_all else ("(not an answer",):
        if marker in output:
            events.append({"event": "error", "what": f"{marker} in {log_path}"})
    return events


def translate(trace):
    """The trace as the robot's transcript: window, type, press, messagebox,
    status events with the robot's field names."""
    events = [{"event": "desktop", "rect": HOST_DESKTOP}]
    field = {}       # the edit text of each window
    status = {}      # the status text of each open modeless window
    for e in trace:
        kind = e["event"]
        window = e.get("window")
        if kind in ("text", "input") and e.get("control") == DESTINATION_FIELD:
            field[window] = e["text"]
        if kind == "window":
            left, top, right, bottom = e["rect"]
            events.append({
                "event": "window", "caption": e["caption"], "template": e["template"],
                "modal": e["modal"], "rect": e["rect"],
                "client": [left + FRAME[0], top + FRAME[1], right - FRAME[2],
                           bottom - FRAME[3]],
                "controls": [{"id": c["control"], "class": c["class"].capitalize(),
                              "text": c["text"]} for c in e["controls"]]})
            if not e["modal"]:
                status[window] = next((c["text"] for c in e["controls"]
                                       if c["control"] == STATUS_CONTROL), None)
        elif kind == "status":
            status[window] = e["text"]
            events.append({"event": "status", "text": e["text"]})
        elif kind == "input":
            events.append({"event": "type", "text": e["text"], "field": e["text"]})
        elif kind == "command":
            events.append({"event": "press", "button": ANSWERS.get(e["control"], e["control"]),
                           "found": True, "field": field.get(window)})
        elif kind == "close":
            events.append({"event": "press", "button": "close", "found": True,
                           "field": field.get(window)})
        elif kind == "destroy":
            status.pop(window, None)
        elif kind == "messagebox":
            open_status = [text for text in status.values() if text is not None]
            events.append({
                "event": "messagebox", "caption": e["caption"], "text": e["text"],
                "icon": ICONS.get(e["style"] & 0xF0, "none"), "buttons": e["buttons"],
                "answer": ANSWERS.get(e["answer"], str(e["answer"])), "style": e["style"],
                "status": open_status[-1] if open_status else None})
    return events


# ---- Reading a transcript ---------------------------------------------------------


def boxes(events):
    return [Box(e["caption"], e["text"], e["icon"], e["buttons"], e["answer"], e["status"])
            for e in events if e["event"] == "messagebox"]


def windows(events):
    """The captions of the windows shown, in order."""
    return [e["caption"] for e in events if e["event"] == "window"]


def exit_codes(events):
    return [e["code"] for e in events if e["event"] == "exit"]


def problems(events):
    """What went wrong with the run itself: no end, steps unused, driver errors."""
    return [e for e in events if e["event"] in ("timeout", "unused", "error")]


def setup_fields(events):
    """The destination dialog's texts as it opened: {control id: text}."""
    for e in events:
        if e["event"] == "window" and e["caption"] == SETUP_CAPTION:
            return {c["id"]: c["text"] for c in e["controls"] if c["id"]}
    return {}

"""The one form in which every side reports a run: the robot's transcript
(tests/e2e/robot), one JSON object a line, with the events window, type,
press, messagebox, status and exit, plus timeout, unused and error when the
run itself went wrong. The host platform's trace (docs/trace.md) is read
into the same form (`translate`), and a `Run` tells what a run showed.
"""

import json
import os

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


def translate(trace):
    """The host platform's trace as the robot's transcript: window, type,
    press, messagebox, status events with the robot's field names."""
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


class Run:
    """One run of the installer on a side: its name (run1, run2 ... in the
    side's folder, beside its transcript or trace) and its events."""

    def __init__(self, name, events):
        self.name = name
        self.events = events

    @property
    def boxes(self):
        """The message boxes shown, in order, each with the progress window's
        status at that moment."""
        return [Box(e["caption"], e["text"], e["icon"], e["buttons"], e["answer"], e["status"])
                for e in self.events if e["event"] == "messagebox"]

    @property
    def windows(self):
        """The captions of the windows shown, in order."""
        return [e["caption"] for e in self.events if e["event"] == "window"]

    @property
    def exit_code(self):
        """The installer's exit code; None when it had to be stopped."""
        exits = [e["code"] for e in self.events if e["event"] == "exit"]
        return exits[0] if len(exits) == 1 else None

    @property
    def problems(self):
        """What went wrong with the run itself: no end, steps unused, driver errors."""
        return [e for e in self.events if e["event"] in ("timeout", "unused", "error")]

    @property
    def fields(self):
        """The destination dialog's texts as it opened: {control id: text}."""
        for e in self.events:
            if e["event"] == "window" and e["caption"] == SETUP_CAPTION:
                return {c["id"]: c["text"] for c in e["controls"] if c["id"]}
        return {}

    def actions(self):
        """The actions that do again what the user did in this run: every text
        typed, button pressed and message box answered, in order."""
        actions = []
        for event in self.events:
            if event["event"] == "type":
                actions.append("type " + event["text"])
            elif event["event"] == "press":
                actions.append("press " + event["button"])
            elif event["event"] == "messagebox":
                actions.append("answer " + event["answer"])
        return actions

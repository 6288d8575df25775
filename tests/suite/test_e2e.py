"""The end-to-end scenarios (e2e_cases.py) on every side, compared: one test
per scenario (docs/differential.md)."""

import itertools
import os

import pytest

from suite import cases, differential, machines, sides
from suite.e2e_stage import ScenarioStage


def play(stage, function):
    failures = cases.play(function, stage)
    for suffix in (".transcript", ".trace"):
        for event_file in sorted(f for f in os.listdir(stage.folder) if f.endswith(suffix)):
            machines.log(f"  {stage.side.name}: {os.path.join(stage.folder, event_file)}")
    return failures


@pytest.mark.parametrize("name", cases.names("e2e"))
def test_scenario(name, programs):
    """Under Wine; then on the host build and on the product through Win32Run
    when they are given, answered with what the robot did; each pair compared."""
    programs.need("work", "build")
    scenario = cases.registry("e2e")[name]
    play_on_every_side(name, scenario.function, programs, scenario.sides, scenario.differs)


def play_on_every_side(name, function, programs, on_sides=tuple(sides.SIDES), differs=None):
    """Plays the scenario `function` in the folder `name` under Wine, then on
    each other side of `on_sides` that `programs` gives, in a folder of its
    own within, and compares the runs; a side left out for the reason
    `differs` is named in the log."""
    machines.log(f"== {name}")
    folder = os.path.join(programs.work, name)
    wine = ScenarioStage(sides.make("wine", folder, programs), name)
    failures = [f"wine: {f}" for f in play(wine, function)]
    others = []
    for side, side_class in sides.SIDES.items():
        if side != "wine" and side_class.given(programs) and side not in on_sides:
            machines.log(f"  {side}: not played, an expected difference: {differs}")
        elif side != "wine" and side_class.given(programs):
            others.append(ScenarioStage(sides.make(side, os.path.join(folder, side), programs),
                                        name, replay=wine.played))
    for other in others:
        failures += [f"{other.side.name}: {f}" for f in play(other, function)]
    # Each run beside the Wine run, and the other sides beside each other.
    pairs = [(wine, other) for other in others] + list(itertools.combinations(others, 2))
    for one, other in pairs:
        differ = []

        def report(condition, what):
            if not condition:
                differ.append(what)
                machines.log(f"  DIFFERENT {what}")

        differential.compare(one, other, report)
        one_name, other_name = one.side.name, other.side.name
        machines.log(f"  differential {'ok' if not differ else 'FAILED'}: {one_name} and "
                     f"{other_name} {'agree' if not differ else 'differ'}")
        failures += [f"{one_name} and {other_name} differ: {d}" for d in differ]
    assert not failures, "\n".join(failures)

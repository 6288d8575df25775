"""The end-to-end scenarios (e2e_cases.py) on every side, compared: one test
per scenario (docs/differential.md)."""

import os

import pytest

from suite import cases, differential, machines
from suite.e2e_stage import HostStage, RunnerStage, WineStage


def template_of(work):
    return os.path.join(work, "template")


def play(stage, function):
    failures = cases.play(function, stage)
    for suffix in (".transcript", ".trace"):
        for event_file in sorted(f for f in os.listdir(stage.folder) if f.endswith(suffix)):
            machines.log(f"  {stage.platform}: {os.path.join(stage.folder, event_file)}")
    return failures


@pytest.mark.parametrize("name", cases.names("e2e"))
def test_scenario(name, programs):
    """Under Wine; then on the host build and on the product through Win32Run
    when they are given, answered with what the robot did; each pair compared."""
    programs.need("work", "build")
    play_on_every_side(name, cases.registry("e2e")[name].function, programs)


def play_on_every_side(name, function, programs, stages=(WineStage, HostStage, RunnerStage)):
    """Plays the scenario `function` in the folder `name` on each side that
    `programs` gives, with these stage classes, and compares the runs."""
    wine_stage, host_stage, runner_stage = stages
    machines.log(f"== {name}")
    wine = wine_stage(name, template_of(programs.work), programs.work, programs.build)
    failures = [f"wine: {f}" for f in play(wine, function)]
    others = []
    if programs.host:
        others.append(host_stage(name, programs.work, programs.host, wine.transcripts))
    if programs.runner or programs.i686:
        programs.need("runner", "i686")
        others.append(runner_stage(name, programs.work, programs.runner, programs.i686,
                                   wine.transcripts))
    for other in others:
        failures += [f"{other.platform}: {f}" for f in play(other, function)]
    # Each run beside the Wine run, and the host build beside the product.
    pairs = [(wine, other) for other in others] + ([tuple(others)] if len(others) == 2 else [])
    for one, other in pairs:
        differ = []

        def report(condition, what):
            if not condition:
                differ.append(what)
                machines.log(f"  DIFFERENT {what}")

        differential.compare(one, other, report)
        machines.log(f"  differential {'ok' if not differ else 'FAILED'}: {one.platform} and "
                     f"{other.platform} {'agree' if not differ else 'differ'}")
        failures += [f"{one.platform} and {other.platform} differ: {d}" for d in differ]
    assert not failures, "\n".join(failures)

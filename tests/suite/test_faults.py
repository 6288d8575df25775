"""The fault cases (fault_cases.py): one test per case and side, as the
ordinary user (docs/robustness.md)."""

import os

import pytest

from suite import cases, machines
from suite.fault_stage import HostStage, RunnerStage, WineStage


def stage_of(side, name, programs):
    if side == "host":
        programs.need("work", "host")
        return HostStage(name, programs.work, programs.host)
    if side == "runner":
        programs.need("work", "runner", "i686")
        return RunnerStage(name, programs.work, programs.runner, programs.i686)
    programs.need("work", "build", "template")
    return WineStage(name, programs.work, programs.build, programs.template)


@pytest.mark.parametrize("side,name", [(side, name) for side in cases.SIDES
                                       for name in cases.names("faults", side)],
                         ids=lambda value: value)
def test_fault(side, name, programs):
    if os.geteuid() != 0:
        pytest.fail("the fault suite runs as root: it mounts file systems and acts as a user")
    function = cases.registry("faults")[name].function
    machines.log(f"== {side}.{name}: {function.__doc__.splitlines()[0]}")
    failures = cases.play(function, stage_of(side, name, programs))
    assert not failures, "\n".join(failures)

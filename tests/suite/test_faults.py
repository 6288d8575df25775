"""The fault cases (fault_cases.py): one test per case and side, as the
ordinary user (docs/robustness.md)."""

import os

import pytest

from suite import cases, machines, sides
from suite.fault_stage import FaultStage


@pytest.mark.parametrize("side,name", [(side, name) for side in cases.SIDES
                                       for name in cases.names("faults", side)],
                         ids=lambda value: value)
def test_fault(side, name, programs):
    if os.geteuid() != 0:
        pytest.fail("the fault suite runs as root: it mounts file systems and acts as a user")
    programs.need("work")
    function = cases.registry("faults")[name].function
    machines.log(f"== {side}.{name}: {function.__doc__.splitlines()[0]}")
    folder = os.path.join(programs.work, f"{side}.{name}")
    stage = FaultStage(sides.make(side, folder, programs, user=True), name)
    failures = cases.play(function, stage)
    assert not failures, "\n".join(failures)

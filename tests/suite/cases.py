"""How a case is declared: a function of a stage (a side of sides.py with a
suite's checks), registered for its suite and the sides it runs on.

    @case("e2e")                        a scenario: Wine, the host and the runner, compared
    @case("faults")                     a fault case on every side, each its own test
    @case("faults", sides=("host",))    a fault case on the host only
    @case("e2e", sides=("wine",), differs="why")
                                        a scenario the other sides do not yet play as
                                        Windows does: played under Wine only, the
                                        reason logged (docs/differential.md)

The CTest tests (e2e.NAME, faults.SIDE.NAME) and the pytest parameters come
from this registry."""

import importlib
import time
from collections import namedtuple

from suite import machines, sides

SIDES = tuple(sides.SIDES)
Case = namedtuple("Case", "function sides differs")
REGISTRY = {"e2e": {}, "faults": {}}
# The module whose functions are each suite's cases.
MODULES = {"e2e": "suite.e2e_cases", "faults": "suite.fault_cases"}


def case(suite, sides=SIDES, differs=None):
    def declare(function):
        REGISTRY[suite][function.__name__] = Case(function, tuple(sides), differs)
        return function
    return declare


def registry(suite):
    """The cases of a suite by name, in their order: declared as its module loads."""
    importlib.import_module(MODULES[suite])
    return REGISTRY[suite]


def names(suite, side=None):
    """The cases of a suite, or those that run on `side`."""
    return [name for name, c in registry(suite).items() if side is None or side in c.sides]


def play(function, stage):
    """Runs a case on its stage and closes the stage; a case that stops is a
    failed check, not a crash. Returns the failed checks."""
    started = time.monotonic()
    try:
        function(stage)
    except Exception as error:
        stage.check(False, f"{function.__name__} stopped: {type(error).__name__}: {error}")
    finally:
        stage.close()
    machines.log(f"  {stage.verdict()} in {time.monotonic() - started:.1f} s ({stage.folder})")
    return stage.failures

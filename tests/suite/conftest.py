"""The programs under test, named on the command line (tests/suite/run passes
them through; CTest names the builds)."""

import os

import pytest


def pytest_addoption(parser):
    group = parser.getgroup("zarquel", "the programs under test")
    group.addoption("--work", help="work folder under build/ (each test leaves its files there)")
    group.addoption("--build", help="the x86_64 Windows build folder (Install.exe, Robot.exe)")
    group.addoption("--template",
                    help="the template Wine prefix (default WORK/template, where "
                         "`run prepare` makes it)")
    group.addoption("--host", help="the host build's Install.EXE")
    group.addoption("--runner", help="Win32Run of the host build")
    group.addoption("--i686", help="the product: the i686 Install.exe")


class Programs:
    """The options as absolute paths; `need` fails the test when one is missing."""

    def __init__(self, option):
        self.option = option

    def __getattr__(self, name):
        value = getattr(self.option, name)
        return os.path.abspath(value) if value else None

    def need(self, *names):
        missing = [n for n in names if not getattr(self.option, n)]
        if missing:
            pytest.fail("needed: " + ", ".join("--" + n.replace("_", "-") for n in missing))


@pytest.fixture
def programs(request):
    return Programs(request.config.option)

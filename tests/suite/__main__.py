"""The end-to-end and fault tests (run through tests/suite/run).

    run prepare  --work DIR                        make the template Wine prefix in DIR/template
    run contract --work DIR --build WIN64 [--code-page N]
                                                   run the platform contract program under Wine,
                                                   in the ANSI code page N (1252, 932, 936, 950)
    run user                                       make the fault suite's ordinary user
    run list e2e | list faults SIDE | list shipping | list tools
                                                   name the scenarios, a side's fault cases,
                                                   the kit tool's tests or the tools' tests
    run e2e NAME --work DIR --build WIN64 [--host EXE] [--runner WIN32RUN --i686 EXE]
    run faults SIDE NAME --work DIR [program options: --host, --runner, --i686,
                                     --build, --template]
    run shipping NAME --work DIR --build WIN64 --host EXE --runner WIN32RUN --i686 EXE
    run tools NAME --work DIR --host EXE --runner WIN32RUN --i686 EXE
    run interrupted SIDE --work DIR [--host EXE | --runner WIN32RUN --i686 EXE]
    run docs [--check]                             rewrite (check) the cases' tables in docs/

`e2e`, `faults`, `shipping` and `tools` run one test through pytest
(test_e2e.py, test_faults.py, test_shipping.py: the distributor's kit,
tools/make-kit --from; test_tools.py: the command lines of the tools),
`interrupted` a side's runs killed at chosen points (test_interrupted.py);
`python3 -m pytest -c tests/suite/pytest.ini tests/suite -k ...` selects any
others. WIN64 is the x86_64 Windows build folder; DIR a work folder under
build/, where every test leaves its machine, kit, transcripts and logs.
"""

import argparse
import os
import signal
import sys

import pytest

from suite import cases, doctables, machines

HERE = os.path.dirname(os.path.abspath(__file__))


def run_contract(work, build, code_page=1252):
    program = machines.windows_program(build, "PlatformContract.exe")
    name = "contract" if code_page == 1252 else f"contract-{code_page}"
    folder = machines.fresh_folder(os.path.join(work, name))
    machine = machines.WineMachine(os.path.join(work, "template"), folder)
    machine.set_code_page(code_page)
    try:
        os.makedirs(machine.drive_c("contract"))
        log_path = os.path.join(folder, "contract.log")
        process = machine.start(program, ["C:\\contract\\"], log_path)
        try:
            status = process.wait(120)
        except Exception:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            status = None
    finally:
        machine.close()
    with open(log_path, errors="replace") as f:
        sys.stdout.write(f.read())
    if status is None:
        machines.log("the contract program did not finish in time")
    return status == 0


def module_tests(module):
    """The tests of a test module, in their order, without their prefix."""
    return [name[len("test_"):] for name in vars(module) if name.startswith("test_") and
            callable(getattr(module, name))]


def main(argv):
    parser = argparse.ArgumentParser(prog="tests/suite/run", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=("prepare", "contract", "user", "list", "e2e",
                                            "faults", "shipping", "tools", "interrupted", "docs"))
    parser.add_argument("names", nargs="*")
    parser.add_argument("--work", help="work folder under build/")
    parser.add_argument("--build", help="the x86_64 Windows build folder")
    parser.add_argument("--code-page", type=int, default=1252,
                        choices=sorted(machines.CODE_PAGE_LOCALES),
                        help="the ANSI code page of the contract's machine")
    parser.add_argument("--check", action="store_true",
                        help="docs: only check that the tables are up to date")
    args, rest = parser.parse_known_args(argv)

    if args.command == "docs":
        try:
            messages = doctables.run(args.check)
        except doctables.DescriptionError as error:
            print(f"tests/suite/run docs: {error}", file=sys.stderr)
            return 1
        for message in messages:
            print(message, file=sys.stderr if args.check else sys.stdout)
        return 1 if args.check and messages else 0

    if args.command == "list" and args.names in (["shipping"], ["tools"]):
        from suite import test_shipping, test_tools
        module = test_shipping if args.names == ["shipping"] else test_tools
        print("\n".join(module_tests(module)))
        return 0
    if args.command == "list":
        suite, side = (args.names + [None, None])[:2]
        if suite not in cases.MODULES:
            parser.error("list e2e, or list faults SIDE")
        print("\n".join(cases.names(suite, side)))
        return 0
    if args.command == "user":
        uid, gid = machines.ensure_user()
        print(f"user {machines.USER}: uid {uid}, gid {gid}")
        return 0
    if not args.work:
        parser.error("--work is needed")
    work = os.path.abspath(args.work)
    if args.command == "prepare":
        machines.make_template(os.path.join(work, "template"))
        return 0
    if args.command == "contract":
        if not args.build:
            parser.error("--build is needed")
        return 0 if run_contract(work, os.path.abspath(args.build), args.code_page) else 1
    if args.command == "e2e" and len(args.names) == 1:
        node = f"test_e2e.py::test_scenario[{args.names[0]}]"
    elif args.command == "faults" and len(args.names) == 2:
        node = f"test_faults.py::test_fault[{args.names[0]}-{args.names[1]}]"
    elif args.command in ("shipping", "tools") and len(args.names) == 1:
        node = f"test_{args.command}.py::test_{args.names[0]}"
    elif args.command == "interrupted" and len(args.names) == 1:
        node = "test_interrupted.py"
        rest = ["-k", args.names[0]] + rest
    else:
        parser.error("e2e NAME, faults SIDE NAME, shipping NAME, tools NAME or interrupted SIDE")
    options = ["--work", work] + (["--build", args.build] if args.build else [])
    return pytest.main(["-c", os.path.join(HERE, "pytest.ini"), "--rootdir", HERE,
                        os.path.join(HERE, node)] + options + rest)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

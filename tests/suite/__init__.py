"""The end-to-end and fault tests of the installer, one package for both suites.

    product.py      what the installer is: its file list, captions, texts, links
    kit.py          the product folder (tools/make-kit)
    machines.py     the machines: the X display, Wine prefixes, the host prefix, the user
    transcript.py   the one form of a run on every side: the robot's transcript, a Run
    sides.py        one side per platform (Wine, host, runner): machine, kit, runs
    checks.py       check and equal, windows, shortcuts, disk snapshots
    cases.py        how a case is declared
    e2e_stage.py    the end-to-end checks on a side; differential.py compares two sides
    fault_stage.py  the fault checks on a side, as the ordinary user
    e2e_cases.py    the end-to-end scenarios
    fault_cases.py  the fault cases
    doctables.py    the tables of the cases in docs/, made from their descriptions
    test_e2e.py, test_faults.py, conftest.py   the pytest entry points, run by CTest
    test_shipping.py  the distributor's kit (tools/make-kit --from, tools/shipping)
    __main__.py     python3 -m suite prepare|contract|user|list|docs
"""

"""The end-to-end and fault tests of the installer, one package for both suites.

    product.py      what the installer is: its file list, captions, texts, links
    kit.py          the product folder (tools/make-kit)
    machines.py     the machines: the X display, Wine prefixes, the host prefix, the user
    sides.py        one runner per side (Wine, host, runner), one transcript form
    checks.py       check and equal, windows, shortcuts, disk snapshots
    cases.py        how a case is declared
    e2e_stage.py    an end-to-end scenario's stage on each side; differential.py compares them
    fault_stage.py  a fault case's stage on each side
    e2e_cases.py    the end-to-end scenarios
    fault_cases.py  the fault cases
    test_e2e.py, test_faults.py, conftest.py   the pytest entry points, run by CTest
    test_shipping.py  the distributor's kit (tools/make-kit --from, tools/shipping)
    __main__.py     python3 -m suite prepare|contract|user|list
"""

"""The distributor's kit: tools/make-kit --from PRODUCT_DIR OUT (docs/shipping.md).

    filelist.py      the installer's file list, taken from its table at build time
    productcheck.py  the product folder checked against that list
    signing.py       the Authenticode signature of Install.EXE (osslsigncode)
    images.py        the ISO and ZIP images and their SHA256SUMS
    __main__.py      the command line: check, fill the kit, sign, image

and here what they share: the words of a tool that failed, in one line.
"""


def last_words(output):
    """A tool's last line worth showing, whole: its reason, without the lines
    of a stack of library errors."""
    lines = [line.strip() for line in output.decode(errors="replace").splitlines()]
    said = [line for line in lines if line and ":error:" not in line]
    return said[-1][:300] if said else "no reason given"

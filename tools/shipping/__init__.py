"""The distributor's kit: tools/make-kit --from PRODUCT_DIR OUT (docs/shipping.md).

    filelist.py      the installer's file list, taken from its table at build time
    productcheck.py  the product folder checked against that list
    signing.py       the Authenticode signature of Install.EXE (osslsigncode)
    images.py        the ISO and ZIP images and their SHA256SUMS
    __main__.py      the command line: check, fill the kit, sign, image
"""

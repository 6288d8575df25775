"""The Authenticode signature of Install.EXE: SHA-256, made by osslsigncode
with the distributor's certificate and key, without a time-stamp server (no
network), its signing time the kit's time so that the same inputs give the
same bytes.

Signing appends the certificate table to the file and changes two fields of
its headers: the checksum and the certificate table's directory entry (a
file offset). `changes_beyond_signature` holds the signed file to that.
"""

import os
import struct
import subprocess

OSSLSIGNCODE = "osslsigncode"
CERTIFICATE_DIRECTORY = 4
PE32, PE32_PLUS = 0x10B, 0x20B


class SigningError(Exception):
    pass


def header_fields(data):
    """(checksum offset, certificate directory entry offset) of a PE file, or None."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if pe + 24 + 2 > len(data) or data[pe:pe + 4] != b"PE\0\0":
        return None
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic not in (PE32, PE32_PLUS):
        return None
    directories = optional + (96 if magic == PE32 else 112)
    entry = directories + 8 * CERTIFICATE_DIRECTORY
    if entry + 8 > len(data):
        return None
    return optional + 64, entry


def certificate_entry(data):
    """(file offset, size) of the certificate table, (0, 0) when unsigned."""
    fields = header_fields(data)
    if fields is None:
        raise SigningError("not a Windows program")
    return struct.unpack_from("<II", data, fields[1])


def changes_beyond_signature(unsigned, signed):
    """What differs between the two files beyond the checksum, the certificate
    table's entry and the table appended at the end, or None."""
    fields = header_fields(unsigned)
    if fields is None:
        return "the unsigned file is not a Windows program"
    checksum, entry = fields
    at, size = struct.unpack_from("<II", signed, entry) if len(signed) >= entry + 8 else (0, 0)
    end = len(unsigned)
    aligned = (end + 7) & ~7
    if at != aligned or size == 0 or at + size != len(signed):
        return (f"the certificate table is at {at:#x}, {size} bytes; expected at {aligned:#x} "
                f"up to the end ({len(signed)} bytes)")
    if signed[end:aligned] != bytes(aligned - end):
        return "the padding before the certificate table is not zero"
    for first, last in ((0, checksum), (checksum + 4, entry), (entry + 8, end)):
        if signed[first:last] != unsigned[first:last]:
            offset = next(i for i in range(first, last) if signed[i] != unsigned[i])
            return f"byte {offset:#x} differs from the built installer"
    return None


def sign(unsigned_path, signed_path, cert, key, epoch):
    """Signs `unsigned_path` into `signed_path`; raises SigningError with
    osslsigncode's own words when it cannot."""
    with open(unsigned_path, "rb") as f:
        unsigned = f.read()
    if certificate_entry(unsigned) != (0, 0):
        raise SigningError(f"{unsigned_path} is signed already")
    command = [OSSLSIGNCODE, "sign", "-certs", cert, "-key", key, "-h", "sha256",
               "-time", str(epoch), "-in", unsigned_path, "-out", signed_path]
    try:
        result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120)
    except FileNotFoundError:
        raise SigningError("osslsigncode is not installed (Debian package osslsigncode)") \
            from None
    except subprocess.TimeoutExpired:
        raise SigningError("osslsigncode did not finish in 120 s") from None
    if result.returncode != 0 or not os.path.isfile(signed_path):
        said = result.stdout.decode(errors="replace").strip()[-2000:]
        raise SigningError(f"osslsigncode could not sign {unsigned_path}:\n{said}")
    with open(signed_path, "rb") as f:
        signed = f.read()
    problem = changes_beyond_signature(unsigned, signed)
    if problem:
        raise SigningError(f"the signed installer changed beyond its signature: {problem}")

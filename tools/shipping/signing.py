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

from shipping import last_words

OSSLSIGNCODE = "osslsigncode"
OPENSSL = "openssl"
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


def openssl(*arguments):
    """openssl's result for `arguments`: (status, standard output)."""
    try:
        result = subprocess.run([OPENSSL] + list(arguments), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
    except FileNotFoundError:
        raise SigningError("openssl is not installed (Debian package openssl)") from None
    except subprocess.TimeoutExpired:
        raise SigningError("openssl did not finish in 60 s") from None
    return result.returncode, result.stdout


def check_signer(cert, key):
    """The certificate and its key, checked before anything is written: each
    opens, the key without a password, and the key is the certificate's.
    Raises SigningError with one line naming what is wrong."""
    with open(key, "rb") as f:
        head = f.read(1 << 16)
    # PKCS#8 ("BEGIN ENCRYPTED PRIVATE KEY") and the older PEM encryption
    # ("Proc-Type: 4,ENCRYPTED") both say so in the clear.
    if b"ENCRYPTED" in head:
        raise SigningError(f"--sign-key {key} is protected by a password, which make-kit "
                           f"does not ask for: write it out without one first "
                           f"(openssl pkey -in {key} -out signer.key)")
    status, key_public = openssl("pkey", "-in", key, "-passin", "pass:", "-pubout")
    if status != 0 or not key_public.strip():
        raise SigningError(f"--sign-key {key} does not open as a private key (PEM)")
    status, cert_public = openssl("x509", "-in", cert, "-noout", "-pubkey")
    if status != 0 or not cert_public.strip():
        raise SigningError(f"--sign-cert {cert} does not open as a certificate (PEM)")
    if key_public.strip() != cert_public.strip():
        raise SigningError(f"--sign-key {key} does not match the certificate {cert}: it is "
                           "the key of another")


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
        raise SigningError(f"osslsigncode could not sign {unsigned_path}: "
                           f"{last_words(result.stdout)}")
    with open(signed_path, "rb") as f:
        signed = f.read()
    problem = changes_beyond_signature(unsigned, signed)
    if problem:
        raise SigningError(f"the signed installer changed beyond its signature: {problem}")

#!/usr/bin/python3
"""The stronger container (version 6) written and read by code of its own, from the format's
description alone, for the tests' fixtures: Argon2id from python3-argon2 (the reference
implementation's bindings), HKDF, HMAC and ChaCha20-Poly1305 from the standard library and
python3-cryptography.

  strong_reference.py seal PASSWORD_HEX SALT_HEX NONCE_HEX MEMORY_KIB PASSES LANES IN OUT [FLAW]
  strong_reference.py open PASSWORD_HEX IN OUT

FLAW, for containers the engine must refuse: "no-last" flags no chunk as the last one,
"early-last" flags the first chunk as last too, "empty-tail" ends in an empty chunk. `open` exits with 1 when it refuses."""
import hashlib
import hmac
import struct
import sys

from argon2.low_level import Type, hash_secret_raw
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

CHUNK = 65536
TAG = 16
HEADER = 44


def keys(password, salt, nonce, memory, passes, lanes):
    key = hash_secret_raw(password, salt, passes, memory, lanes, 32, Type.ID)

    def expand(info):
        return HKDF(algorithm=hashes.SHA256(), length=32, salt=nonce, info=info).derive(key)

    return expand(b"veilnote v6 header"), expand(b"veilnote v6 payload")


def chunk_nonce(index, last):
    return index.to_bytes(11, "big") + (b"\x01" if last else b"\x00")


def seal(password, salt, nonce, memory, passes, lanes, payload, flaw=None):
    header = bytes([6, 0x56, 1, lanes]) + struct.pack("<II", memory, passes) + salt + nonce
    header_key, payload_key = keys(password, salt, nonce, memory, passes, lanes)
    out = header + hmac.new(header_key, header, hashlib.sha256).digest()
    chunks = [payload[i:i + CHUNK] for i in range(0, len(payload), CHUNK)] or [b""]
    if flaw == "empty-tail":
        chunks.append(b"")
    aead = ChaCha20Poly1305(payload_key)
    for index, chunk in enumerate(chunks):
        last = index == len(chunks) - 1
        if flaw == "no-last":
            last = False
        elif flaw == "early-last":
            last = last or index == 0
        out += aead.encrypt(chunk_nonce(index, last), chunk, None)
    return out


def open_container(password, data):
    if len(data) < HEADER + 32 or data[0] != 6 or data[1] != 0x56 or data[2] != 1:
        return None
    lanes = data[3]
    memory, passes = struct.unpack("<II", data[4:12])
    if not (1 <= lanes <= 16 and 1 <= passes <= 16 and 8 * lanes <= memory <= 4194304):
        return None
    header_key, payload_key = keys(password, data[12:28], data[28:44], memory, passes, lanes)
    tag = hmac.new(header_key, data[:HEADER], hashlib.sha256).digest()
    if not hmac.compare_digest(tag, data[HEADER:HEADER + 32]):
        return None
    body = data[HEADER + 32:]
    stored = CHUNK + TAG
    pieces = [body[i:i + stored] for i in range(0, len(body), stored)]
    if not pieces:
        return None
    aead = ChaCha20Poly1305(payload_key)
    payload = b""
    if len(pieces) > 1 and len(pieces[-1]) == TAG:
        return None  # only an empty payload ends in an empty chunk
    for index, piece in enumerate(pieces):
        try:
            payload += aead.decrypt(chunk_nonce(index, index == len(pieces) - 1), piece, None)
        except InvalidTag:
            return None
    return payload


def main(args):
    if args[0] == "seal":
        password, salt, nonce = (bytes.fromhex(a) for a in args[1:4])
        memory, passes, lanes = (int(a) for a in args[4:7])
        with open(args[7], "rb") as source:
            payload = source.read()
        flaw = args[9] if len(args) > 9 else None
        with open(args[8], "wb") as target:
            target.write(seal(password, salt, nonce, memory, passes, lanes, payload, flaw))
        return 0
    if args[0] == "open":
        with open(args[2], "rb") as source:
            payload = open_container(bytes.fromhex(args[1]), source.read())
        if payload is None:
            return 1
        with open(args[3], "wb") as target:
            target.write(payload)
        return 0
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

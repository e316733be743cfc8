#!/usr/bin/env python3
"""Writes the fuzz seed corpus: containers built outside the engine, with Python's PBKDF2 and the
openssl command line, so the seeds do not depend on the code they exercise.

Run from this folder: ./make_seed_corpus.py. The decrypt seeds use the fuzz target's fixed
password "fuzz"."""
import hashlib
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def seal(version, inner, password, salt, padded):
    km = hashlib.pbkdf2_hmac("sha1", password, salt, 1000, 48)
    args = ["openssl", "enc", "-aes-256-cbc", "-K", km[:32].hex(), "-iv", km[32:].hex()]
    if not padded:
        args.append("-nopad")
    ct = subprocess.run(args, input=inner, capture_output=True, check=True).stdout
    return bytes([version, 0]) + salt + ct


def inner_for(payload, filler):
    body = bytes([len(filler)]) + filler + payload
    return struct.pack("<q", len(body)) + body + hashlib.sha256(body).digest()


def write(folder, name, data):
    with open(os.path.join(HERE, "corpus", folder, name), "wb") as f:
        f.write(data)


salt = bytes(range(16))
pw = b"fuzz"
write("decrypt", "empty_v5", seal(5, inner_for(b"", b""), pw, salt, True))
write("decrypt", "text_v5", seal(5, inner_for(b"secret notes\n", b"\x01\x02\x03"), pw, salt, True))
multi = bytes((i * 7) & 0xFF for i in range(5000))
write("decrypt", "two_pieces_v5", seal(5, inner_for(multi, bytes(31)), pw, salt, True))
inner = inner_for(b"old format", b"\x09")
inner += b"\xee" * (-len(inner) % 16)
write("decrypt", "text_v4", seal(4, inner, pw, salt, False))
write("decrypt", "too_old", b"\x03\x00")
write("decrypt", "too_new", b"\x06\x00")

write("round_trip", "empty", b"\x00")
write("round_trip", "text", b"\x04abcdsome text")
write("round_trip", "piece", b"\x01z" + multi[:4097])

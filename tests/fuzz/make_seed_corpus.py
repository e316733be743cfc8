#!/usr/bin/env python3
"""Writes the fuzz seed corpus: containers built outside the engine, with Python's PBKDF2 and the
openssl command line, so the seeds do not depend on the code they exercise.

Run from this folder: ./make_seed_corpus.py. The decrypt seeds use the fuzz target's fixed
password "fuzz" and the fuzz build's single PBKDF2 round."""
import hashlib
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
FUZZ_BUILD_ROUNDS = 1  # PBKDF2 rounds of fuzz builds (1000 elsewhere)


def seal(version, inner, password, salt, padded):
    km = hashlib.pbkdf2_hmac("sha1", password, salt, FUZZ_BUILD_ROUNDS, 48)
    args = ["openssl", "enc", "-aes-256-cbc", "-K", km[:32].hex(), "-iv", km[32:].hex()]
    if not padded:
        args.append("-nopad")
    ct = subprocess.run(args, input=inner, capture_output=True, check=True).stdout
    return bytes([version, 0]) + salt + ct


def inner_for(payload, filler):
    body = bytes([len(filler)]) + filler + payload
    return struct.pack("<q", len(body)) + body + hashlib.sha256(body).digest()


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, "corpus", folder), exist_ok=True)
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

# The parser target: a settings byte (bit 0: version 4, bit 1: write the digest, bits 2-7: the
# second thread's threshold: 0, 64, 5000 bytes for 1, 2, 3 in the buffer interface and for 4, 5,
# 6 in the stream interface; never otherwise), then the decrypted stream itself.
V4, DIGEST = 1, 2
T0, T64, T5000 = 1 << 2, 2 << 2, 3 << 2
STREAM_T0, STREAM_T5000 = 4 << 2, 6 << 2
text = inner_for(b"secret notes\n", b"\x01\x02\x03")
write("container_parser", "v5", bytes([DIGEST]) + text)
write("container_parser", "v4_trailing", bytes([V4 | DIGEST]) + text + b"\xee" * 20)
write("container_parser", "v5_one_byte_too_many", bytes([DIGEST]) + text + b"\x00")
write("container_parser", "v5_second_thread", bytes([DIGEST | T0]) + inner_for(multi[:600], b"\x07"))
write("container_parser", "v5_threshold_64", bytes([DIGEST | T64]) + inner_for(multi[:200], b""))
write("container_parser", "two_pieces", bytes([DIGEST | T5000]) + inner_for(multi, bytes(31)))
write("container_parser", "stream_second_thread",
      bytes([DIGEST | STREAM_T0]) + inner_for(multi[:300], b"\x05"))
write("container_parser", "stream_two_pieces",
      bytes([V4 | DIGEST | STREAM_T5000]) + inner_for(multi, b""))
write("container_parser", "negative_length", bytes([0]) + struct.pack("<q", -5) + b"\x00" * 40)
write("container_parser", "filler_past_body",
      bytes([DIGEST]) + struct.pack("<q", 4) + b"\x1f" + bytes(31) + bytes(32))

# The command line target: a byte n, n % 8 arguments ended by NUL bytes, then password bytes.
def cli(args, passwords):
    return bytes([len(args)]) + b"".join(a + b"\x00" for a in args) + passwords
write("cli_input", "encrypt", cli([b"encrypt", b"notes.txt"], b"secret\n"))
write("cli_input", "decrypt_output", cli([b"decrypt", b"-o", b"out.txt", b"--force", b"x.sdat"],
                                         "Grüße\r\n".encode()))
write("cli_input", "passwd_fd", cli([b"passwd", b"doc.vnote", b"--password-fd", b"3",
                                     b"--new-password-fd=3"], b"old\nnew\n"))
write("cli_input", "show_file", cli([b"show", b"doc.vnote", b"--password-file", b"/p"],
                                    b"nul\x00byte\n\xff\xfe\n"))
write("cli_input", "help", cli([b"--help"], b""))
write("cli_input", "unknown", cli([b"bogus", b"x", b"-q"], b"\n\n"))

# The stronger format's target: records of a kind byte (0: a sealed chunk, 4: the last one; then
# its number and its size, 65535 for a full chunk; 1: raw bytes, a count and the bytes).
def chunk(index, size, last):
    return bytes([4 if last else 0, index]) + struct.pack("<H", size)
write("strong_container", "empty", chunk(0, 0, True))
write("strong_container", "one", chunk(0, 100, True))
write("strong_container", "three", chunk(0, 65535, False) + chunk(1, 65535, False)
      + chunk(2, 7, True))
write("strong_container", "swapped", chunk(1, 65535, False) + chunk(0, 65535, False)
      + chunk(2, 7, True))
write("strong_container", "raw_tail", chunk(0, 10, True) + b"\x01\x03abc")

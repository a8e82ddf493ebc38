#!/usr/bin/env python3
"""Writes sync_vectors.json: known answers of the sync's key derivation and sealing, made
with Python's hashlib and the `cryptography` package, independently of the C++ code.

  python3 make_sync_vectors.py > sync_vectors.json
"""
import base64
import hashlib
import json

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

ITERATIONS = 600000
# Python's str.isspace() and the Unicode White_Space property agree on these blanks.
BLANKS = " \t\n\r\u00a0\u2003"


def derive(email, password):
    salt = email.strip(BLANKS).lower().encode("utf-8")
    out = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, ITERATIONS, 64)
    return out[:32], base64.urlsafe_b64encode(out[32:]).decode().rstrip("=")


KDF = [
    ("jana@priklad.sk", "správne heslo 1"),
    ("  Jana@Priklad.SK\t", "správne heslo 1"),
    ("jana@priklad.sk", "správne heslo 1 "),
    ("jana@priklad.sk", "x" * 70),
    ("\u00a0ŽOFIA.İẞ@PRÍKLAD.SK\u2003", "heslo-ΣΊΣΥΦΟΣ"),
    ("peter@example.test", ""),
]

SEAL = [
    "",
    "{}",
    '{"profile":{"version":1,"updated_at":"2026-01-05T10:00:00.250+00:00"},"accounts":[]}',
    "Žltý kôň úpel ďábelské ódy — " * 5,
]


def main():
    kdf = []
    for email, password in KDF:
        key, token = derive(email, password)
        kdf.append({"email": email, "password": password, "key": key.hex(), "token": token})
    key, _ = derive(*KDF[0])
    seal = []
    for i, plain in enumerate(SEAL):
        nonce = bytes(range(i, i + 12))
        sealed = nonce + AESGCM(key).encrypt(nonce, plain.encode("utf-8"), None)
        seal.append({"key": key.hex(), "nonce": nonce.hex(), "plaintext": plain,
                     "blob": base64.b64encode(sealed).decode()})
    json.dump({"iterations": ITERATIONS, "kdf": kdf, "seal": seal}, __import__("sys").stdout,
              ensure_ascii=False, indent=1)
    print()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks the cloud save's stream against the runtime's own BinaryFormatter (tests/services/nrbf_peer).

  nrbf_peer_check.py EXE PEER CASE     CASE: strict, binder or bytes; PEER empty: skipped (exit 77)

strict: each side reads the other's bytes, the classes in the library the peer is built as.
binder: the same under another library name, the peer binding by type name.
bytes:  for one graph and one library name, both sides write the same bytes.
"""
import json
import os
import subprocess
import sys
import tempfile

SKIP = 77
SAMPLES = ["empty", "bands", "shared", "odd"]
FINITE = ["empty", "bands", "shared"]  # NaN has more than one bit pattern, so "odd" is compared by value
OTHER = "Other.Game, Version=2.1.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef"


def run(args):
    done = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def same(a, b):
    """Equal values; NaN is written as the text "NaN", so plain equality serves."""
    return a == b


def main():
    exe, peer, case = sys.argv[1], sys.argv[2], sys.argv[3]
    if not peer or not os.path.exists(peer):
        print("the C# peer is not built (mcs or mono missing): skipped")
        return SKIP
    mono = ["mono", peer]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for sample in SAMPLES if case != "bytes" else FINITE:
            expected = json.loads(run(mono + ["json", sample]))
            source = os.path.join(tmp, sample + ".json")
            with open(source, "w", encoding="utf-8") as f:
                json.dump(expected, f)
            theirs, ours = os.path.join(tmp, sample + ".peer"), os.path.join(tmp, sample + ".ours")
            library = ["--library", OTHER] if case == "binder" else []
            run(mono + ["write", sample, theirs] + library)
            run([exe, "savedata", "write", source, ours] + library)
            if case == "bytes":
                with open(theirs, "rb") as a, open(ours, "rb") as b:
                    if a.read() != b.read():
                        failures.append(f"{sample}: the bytes differ")
                continue
            read_ours = json.loads(run([exe, "savedata", "read", theirs]))
            read_theirs = json.loads(run(mono + ["read", ours] + (["--bind"] if case == "binder" else [])))
            if not same(read_ours, expected):
                failures.append(f"{sample}: we read the peer's bytes as {read_ours}, not {expected}")
            if not same(read_theirs, expected):
                failures.append(f"{sample}: the peer read our bytes as {read_theirs}, not {expected}")
        if case == "binder":
            # Strictly, the peer does not know the other library: a binder is what lets it read.
            ours = os.path.join(tmp, "bands.ours")
            if subprocess.run(mono + ["read", ours], capture_output=True, timeout=60).returncode == 0:
                failures.append("the peer read a foreign library without its binder")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

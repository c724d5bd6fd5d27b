#!/usr/bin/env python3
"""ravelin-extract on Outlook data files (.pst) that Outlook wrote, against readpst.

The files (pst/, gzipped; see pst/README.md for where they come from) are read whole,
through a pipe, and as a member of a zip archive: every address readpst (pst-utils) finds
in the messages, contacts and appointments it writes out must come out, and the ones the
table below names, with exit status 0. Then each is damaged here: cut short at several
points and with bytes flipped. A file cut short exits 2 with a message in the tool's own
words (no library's), and one cut in its last blocks, past all it holds, still gives every
address; a flipped one exits 0, 1 or 2 and never crashes or hangs. A file that only begins
like one is read as text, with exit 2.
Usage: pst_reference.py RAVELIN_EXTRACT PST_DIR. Exits 77 (skipped) without readpst.
"""

import gzip
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

ADDRESS = re.compile(rb"[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}")

# What each file holds for certain, whatever readpst makes of it: the contact's three
# address fields and its business card's, the recipients of messages attached three
# deep inside one another.
EXPECTED = {
    "alpha-beta-gamma-delta.pst": {"xmailuser@xmailserver.test"},
    "contacts.pst": {"test@example.com", "xmailuser@xmailserver.test"},
    "contacts97-2002.pst": {"test@example.com", "xmailuser@xmailserver.test"},
    "dist-list.pst": {"contact1@rjohnson.id.au"},
    "passworded.pst": {"contact1@rjohnson.id.au"},
    "user1@test.lab.pst": {"user1@test.lab"},
}

LIBRARY_WORDS = re.compile(r"libpff|libbfio|libcerror|libcdata|libfdata|_read_|unable to", re.I)


def run(tool, args, stdin=None):
    try:
        r = subprocess.run([tool, "-u", *args], input=stdin, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return None, set(), "timed out"
    return r.returncode, {a.lower() for a in r.stdout.decode("utf-8", "replace").split()}, r.stderr.decode(
        "utf-8", "replace")


def readpst_addresses(path, work):
    out = os.path.join(work, "readpst")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run(["readpst", "-D", "-M", "-o", out, path], capture_output=True, timeout=300)
    found = set()
    for root, _, files in os.walk(out):
        for f in files:
            with open(os.path.join(root, f), "rb") as fh:
                found |= {a.decode().lower() for a in ADDRESS.findall(fh.read())}
    return found


def main():
    tool, pst_dir = sys.argv[1], sys.argv[2]
    if not shutil.which("readpst"):
        print("readpst (pst-utils) is not installed")
        return 77
    failures = []

    def fail(what):
        failures.append(what)
        print("FAIL:", what)

    rng = random.Random(20261218)
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(EXPECTED):
            with gzip.open(os.path.join(pst_dir, name + ".gz")) as fh:
                data = fh.read()
            path = os.path.join(work, name)
            with open(path, "wb") as fh:
                fh.write(data)
            reference = readpst_addresses(path, work)
            want = reference | EXPECTED[name]

            rc, got, err = run(tool, [path])
            print(f"{name}: readpst {len(reference)}, ravelin-extract {len(got)}")
            if rc != 0 or want - got:
                fail(f"{name}: exit {rc}, missing {sorted(want - got)}; {err.strip()}")
            rc, piped, err = run(tool, ["-"], stdin=data)
            if rc != 0 or piped != got:
                fail(f"{name} through a pipe: exit {rc}, {sorted(piped ^ got)} differ; {err.strip()}")
            archive = os.path.join(work, "mail.zip")
            with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("Outlook/" + name, data)
            rc, member, err = run(tool, [archive])
            if rc != 0 or member != got:
                fail(f"{name} in a zip archive: exit {rc}, {sorted(member ^ got)} differ; {err.strip()}")

            damaged = os.path.join(work, "damaged.pst")
            cuts = [64, 600, 4096, len(data) // 3, len(data) // 2, len(data) - 4096, len(data) - 512]
            for cut in cuts:
                with open(damaged, "wb") as fh:
                    fh.write(data[:cut])
                rc, found, err = run(tool, [damaged])
                if rc != 2 or not err or LIBRARY_WORDS.search(err):
                    fail(f"{name} cut at {cut}: exit {rc}: {err.strip()!r}")
                if cut >= len(data) - 4096 and got - found:
                    fail(f"{name} cut at {cut}: lost {sorted(got - found)}")
            for trial in range(12):
                flipped = bytearray(data)
                for _ in range(rng.choice([1, 8, 64])):
                    flipped[rng.randrange(512, len(data))] ^= rng.randrange(1, 256)
                with open(damaged, "wb") as fh:
                    fh.write(flipped)
                rc, found, err = run(tool, [damaged])
                if rc not in (0, 1, 2) or LIBRARY_WORDS.search(err):
                    fail(f"{name} with bytes flipped (trial {trial}): exit {rc}: {err.strip()!r}")

        # Only the first bytes of one: text.
        fake = os.path.join(work, "fake.pst")
        with open(fake, "wb") as fh:
            fh.write(b"!BDN\0\0\0\0SM\x17\0" + b"\0" * 500 + b"\nwrite to only.text@example.org\n")
        rc, found, err = run(tool, [fake])
        if rc != 2 or found != {"only.text@example.org"} or LIBRARY_WORDS.search(err):
            fail(f"a file that only begins like one: exit {rc}, {sorted(found)}: {err.strip()!r}")

    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("all Outlook data files read")
    return 0


if __name__ == "__main__":
    sys.exit(main())

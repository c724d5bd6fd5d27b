#!/usr/bin/env python3
"""ravelin-extract on Excel binary workbooks (.xlsb) that other software wrote, against `strings`.

The workbooks of POI's test data (fetch-samples) hold no addresses. In each of their
record parts, every run that `strings -e l` finds (UTF-16LE text of twelve or more
characters) is replaced, in place and at its length, by an address of its own followed by
three blanks (a run may go on into the bytes after its string: the header of an empty
record can read as a character, and a blank keeps the record whole), and the workbook is
zipped again: the tool must find every one of them, each once, with exit
status 0 (the records still make sense, so no message either). The same parts cut short
in the middle must give exit status 2, a message naming the part, and every address
that `strings -e l` still finds in what is left.
Usage: xlsb_planted.py RAVELIN_EXTRACT SAMPLES_DIR. Exits 77 (skipped) without samples.
"""

import collections
import os
import subprocess
import sys
import tempfile
import zipfile

MIN_RUN = 12


def record_part(name):
    base = name.rsplit("/", 1)[-1]
    return (name.startswith("xl/") and name.endswith(".bin")
            and not name.startswith(("xl/embeddings/", "xl/printerSettings/", "xl/activeX/"))
            and not base.startswith(("vbaProject", "vbaData")))


def runs(data):
    """(offset, length in characters) of each run `strings -e l` prints."""
    out = subprocess.run(["strings", "-e", "l", "-n", str(MIN_RUN), "-t", "d"], input=data,
                         capture_output=True, check=True).stdout.decode("ascii", "replace")
    found = []
    for line in out.splitlines():
        offset, _, text = line.strip().partition(" ")
        found.append((int(offset), len(text)))
    return found


def address(n, length):
    """An address of its own, then blanks up to `length` (at least three); None when too long."""
    a = "p%d.x@ex.org" % n
    if len(a) + 3 > length:
        return None
    return a + " " * (length - len(a))


def extract(tool, path):
    r = subprocess.run([tool, path], capture_output=True)
    return r.returncode, r.stdout.decode().split(), r.stderr.decode()


def main():
    tool, samples = sys.argv[1], os.path.join(sys.argv[2], "xlsb")
    if not os.path.isdir(samples):
        print("no samples in", samples)
        return 77
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(samples)):
            path = os.path.join(samples, name)
            if not zipfile.is_zipfile(path):
                continue  # an encrypted workbook is a compound file
            with zipfile.ZipFile(path) as z:
                members = [(info, z.read(info)) for info in z.infolist()]
            planted = []
            whole, cut = [], []
            for info, data in members:
                if record_part(info.filename):
                    data = bytearray(data)
                    for offset, length in runs(bytes(data)):
                        a = address(len(planted), length)
                        if a:
                            data[offset:offset + 2 * length] = a.encode("utf-16-le")
                            planted.append(a.strip())
                    data = bytes(data)
                    whole.append((info, data))
                    cut.append((info, data[:len(data) // 2]))
                else:
                    whole.append((info, data))
                    cut.append((info, data))
            for label, parts in (("whole", whole), ("cut", cut)):
                out = os.path.join(tmp, label + "-" + name)
                with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
                    for info, data in parts:
                        z.writestr(info.filename, data)
                status, found, err = extract(tool, out)
                if label == "whole":
                    expected, want_status = planted, 0 if planted else 1
                else:
                    kept = []
                    for info, data in parts:
                        if record_part(info.filename):
                            text = subprocess.run(["strings", "-e", "l", "-n", str(MIN_RUN)], input=data,
                                                  capture_output=True, check=True).stdout.decode()
                            kept += [a for a in text.split() if a in planted]
                    expected, want_status = kept, 2
                missing = collections.Counter(expected) - collections.Counter(found)
                extra = collections.Counter(found) - collections.Counter(expected)
                if label == "cut":
                    extra = collections.Counter()  # the cut may leave part of a run that is still one
                ok = not missing and not extra and status == want_status
                if label == "cut":
                    ok = ok and "damaged records: the last record is cut short" in err
                elif err:
                    ok = False
                checked += 1
                print("%s %s: %d planted, %d expected, %d found, exit %d %s" %
                      ("ok  " if ok else "FAIL", label, len(planted), len(expected), len(found), status, name))
                if not ok:
                    failures += 1
                    print("  missing:", sorted(missing)[:5], "extra:", sorted(extra)[:5], "stderr:", err[:300])
    if checked == 0:
        print("no .xlsb samples in", samples)
        return 77
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""ravelin-extract on OLE2 files that other software wrote, damaged here, against `strings`.

Each sample (Word, Excel, PowerPoint 97-2003 files and Outlook messages, checked whole
with olefile first) is damaged the ways a compound file's sizes and links can lie: a
stream claiming 0xFFFFFFF0 bytes, a directory entry whose sibling is itself, one whose
link to its siblings is cut (they are no longer in the tree, but still in the file), an
allocation chain that loops back, an attachment claiming 4 GB, the file cut short. The
reference is what `strings` sees in the damaged file, as 8-bit and as UTF-16LE text:
every address ravelin-extract finds there must also come out of the damaged file, whose
messages are the tool's own (no library's words), with exit status 0, 1 or 2.
Usage: ole2_damaged.py RAVELIN_EXTRACT SAMPLES_DIR. Exits 77 (skipped) without samples.
"""

import os
import struct
import subprocess
import sys
import tempfile

try:
    import olefile
except ImportError:
    olefile = None

SAMPLES = [
    "57843.doc", "Bug46817.doc", "word95err.doc", "54016.xls", "ex45698-22488.xls",
    "bug58516.ppt", "bug58718_008524.ppt", "plain_unsent.msg", "cyrillic_message.msg",
    "example_received_unicode.msg", "58214_with_attachment.msg",
]


class Compound:
    """Where a compound file's directory entries and allocation table stand in its bytes."""

    def __init__(self, path, data):
        ole = olefile.OleFileIO(path)
        ole.listdir(streams=True, storages=True)  # loads every entry the tree reaches
        self.entries = [e for e in ole.direntries if e is not None]
        self.sector = ole.sectorsize
        self.fat = list(ole.fat)
        self.cutoff = ole.minisectorcutoff
        ole.close()
        self.data = data
        first_dir = struct.unpack_from("<I", data, 0x30)[0]
        self.dir_chain = self.chain(first_dir)
        self.difat = [s for s in struct.unpack_from("<109I", data, 0x4C) if s < 0xFFFFFFFA]

    def offset(self, sector):
        return (sector + 1) * self.sector

    def chain(self, start):
        out, seen = [], set()
        while start < len(self.fat) and start not in seen and start < 0xFFFFFFFA:
            seen.add(start)
            out.append(start)
            start = self.fat[start]
        return out

    def entry_offset(self, sid):
        per = self.sector // 128
        return self.offset(self.dir_chain[sid // per]) + (sid % per) * 128

    def fat_offset(self, index):
        per = self.sector // 4
        return self.offset(self.difat[index // per]) + (index % per) * 4

    def streams(self):
        return [e for e in self.entries if e.entry_type == olefile.STGTY_STREAM]


def put32(data, at, value):
    data[at : at + 4] = struct.pack("<I", value)


def damaged(path, data):
    """(label, bytes) for each way of damaging the file that it has the structure for."""
    c = Compound(path, data)
    out = []
    streams = sorted(c.streams(), key=lambda e: e.size, reverse=True)
    if streams:
        d = bytearray(data)
        put32(d, c.entry_offset(streams[0].sid) + 0x78, 0xFFFFFFF0)
        out.append(("size-lie", bytes(d)))
    top = c.entries[0].sid_child
    if top != olefile.NOSTREAM:
        d = bytearray(data)
        put32(d, c.entry_offset(top) + 0x44, top)  # its left sibling: itself
        out.append(("self-link", bytes(d)))
        entry = next(e for e in c.entries if e.sid == top)
        for field, sibling in ((0x48, entry.sid_right), (0x44, entry.sid_left)):
            if sibling != olefile.NOSTREAM:
                d = bytearray(data)
                put32(d, c.entry_offset(top) + field, olefile.NOSTREAM)
                out.append(("cut-link", bytes(d)))
                break
    big = [e for e in streams if e.size >= c.cutoff and len(c.chain(e.isectStart)) >= 3]
    if big:
        chain = c.chain(big[0].isectStart)
        d = bytearray(data)
        put32(d, c.fat_offset(chain[1]), chain[0])
        out.append(("fat-loop", bytes(d)))
    attached = [e for e in streams if e.name.startswith("__substg1.0_37010102")]
    if attached:
        d = bytearray(data)
        put32(d, c.entry_offset(attached[0].sid) + 0x78, 0xFFFFFFFF)
        out.append(("attachment-4g", bytes(d)))
    out.append(("cut", data[: len(data) * 3 // 5]))
    return out


def addresses(tool, path):
    run = subprocess.run([tool, "-u", path], capture_output=True)
    return {a.lower() for a in run.stdout.decode("utf-8", "replace").splitlines()}, run


def main():
    tool, samples = sys.argv[1], os.path.join(sys.argv[2], "office")
    files = [os.path.join(samples, f) for f in SAMPLES if os.path.isfile(os.path.join(samples, f))]
    if not files or olefile is None:
        print("ole2_damaged: no samples here, or no olefile (python3-olefile); skipped")
        return 77
    failures = checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path in files:
            with open(path, "rb") as f:
                data = f.read()
            assert olefile.isOleFile(path), path
            for label, bytes_ in damaged(path, data):
                checked += 1
                name = f"{label}-{os.path.basename(path)}"
                target = os.path.join(tmp, name)
                with open(target, "wb") as f:
                    f.write(bytes_)
                seen = b"".join(
                    subprocess.run(["strings", "-a", "-n", "5", *enc, target], capture_output=True, check=True).stdout
                    for enc in ([], ["-el"])
                )
                reference = os.path.join(tmp, "reference.txt")
                with open(reference, "wb") as f:
                    f.write(seen)
                want, _ = addresses(tool, reference)
                got, run = addresses(tool, target)
                err = run.stderr.decode("utf-8", "replace")
                foreign = [l for l in err.splitlines() if not l.startswith("ravelin-extract: ")]
                lost = want - got
                if lost or foreign or run.returncode not in (0, 1, 2):
                    failures += 1
                    print(f"{name}: exit {run.returncode}; lost {sorted(lost)}")
                    sys.stdout.write(err)
    print(f"ole2_damaged: {checked - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

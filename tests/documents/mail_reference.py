#!/usr/bin/env python3
"""ravelin-extract on mail that other software wrote, against Python's own MIME parser.

For each message (or each message of an mbox) the reference text is what the email
package sees: every header decoded, every text part in its charset, the bytes of every
other part, and the preamble and epilogue of each multipart. ravelin-extract reads that
text as a plain file; every address it finds there must also come out of the mail
itself, as often. Each message, and the mailbox, is also cut short (at two fifths and
at four fifths of its bytes) and compared with what Python makes of the cut bytes: what
came before the cut is kept, whatever exit status says the damage. Usage:
mail_reference.py RAVELIN_EXTRACT FILE_OR_FOLDER...
Exits 77 (skipped) when none of the collections is there.
"""

import collections
import email
import email.header
import email.policy
import mailbox
import os
import subprocess
import sys
import tempfile


def header_text(value):
    try:
        return str(email.header.make_header(email.header.decode_header(value)))
    except Exception:
        return str(value)


def reference_text(message):
    out = []
    for part in message.walk():
        for name, value in part.items():
            out.append(f"{name}: {header_text(value)}")
        out.append("")
        for extra in (part.preamble, part.epilogue):
            if extra:
                out.append(extra)
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True)
        if payload is None:
            payload = part.get_payload()
            if not isinstance(payload, str):
                continue
            payload = payload.encode("utf-8", "surrogateescape")
        if part.get_content_maintype() == "text":
            charset = part.get_content_charset() or "us-ascii"
            try:
                out.append(payload.decode(charset, "replace"))
            except LookupError:
                out.append(payload.decode("latin-1"))
        else:
            out.append(payload.decode("latin-1"))
    return "\n".join(out)


def addresses(tool, path):
    run = subprocess.run([tool, path], capture_output=True)
    return collections.Counter(run.stdout.decode("utf-8", "replace").splitlines()), run


def compare(tool, tmp, label, data, messages, statuses=(0, 1)):
    """Whether the tool finds in `data` every address of the reference's text."""
    ref_path = os.path.join(tmp, "reference.txt")
    with open(ref_path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write("\n\n".join(reference_text(m) for m in messages))
    want, _ = addresses(tool, ref_path)
    path = os.path.join(tmp, label)
    with open(path, "wb") as f:
        f.write(data)
    got, run = addresses(tool, path)
    lost = want - got
    foreign = [l for l in run.stderr.decode("utf-8", "replace").splitlines() if not l.startswith("ravelin-extract: ")]
    if lost or foreign or run.returncode not in statuses:
        print(f"{label}: exit {run.returncode}; lost {sorted(lost.elements())}")
        sys.stdout.write(run.stderr.decode("utf-8", "replace"))
        return False
    return True


def main():
    tool, inputs = sys.argv[1], sys.argv[2:]
    files = []
    for given in inputs:
        if os.path.isdir(given):
            files += sorted(
                os.path.join(given, f) for f in os.listdir(given) if f.startswith("msg_") and f.endswith(".txt")
            )
        elif os.path.isfile(given):
            files.append(given)
    if not files:
        print("mail_reference: no collection of test messages here; skipped")
        return 77
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as tmp:
        box = mailbox.mbox(os.path.join(tmp, "all.mbox"))
        for path in files:
            with open(path, "rb") as f:
                data = f.read()
            checked += 1
            if data.startswith(b"From "):
                ok = compare(tool, tmp, os.path.basename(path) + ".mbox", data, list(mailbox.mbox(path, create=False)))
            else:
                # Named .eml, as a user's saved message is.
                message = email.message_from_bytes(data, policy=email.policy.compat32)
                ok = compare(tool, tmp, os.path.basename(path) + ".eml", data, [message])
                box.add(message)
                for fifths in (2, 4):
                    cut = data[: len(data) * fifths // 5]
                    checked += 1
                    failures += not compare(
                        tool, tmp, f"{os.path.basename(path)}.cut{fifths}.eml", cut,
                        [email.message_from_bytes(cut, policy=email.policy.compat32)], (0, 1, 2))
            failures += not ok
        # All of them in one mailbox, written by Python's mailbox module.
        box.flush()
        with open(box._path, "rb") as f:
            data = f.read()
        checked += 1
        failures += not compare(tool, tmp, "all-messages", data, list(mailbox.mbox(box._path, create=False)))
        cut_path = os.path.join(tmp, "cut.mbox")
        with open(cut_path, "wb") as f:
            f.write(data[: len(data) * 2 // 5])
        checked += 1
        failures += not compare(tool, tmp, "all-messages-cut", data[: len(data) * 2 // 5],
                                list(mailbox.mbox(cut_path, create=False)), (0, 1, 2))
    print(f"mail_reference: {checked - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# ravelin-extract's mail reader on the inputs that cost it the most memory, against a
# plain file of the same addresses measured in the same run (max RSS): a mailbox of
# ~100 MB (also gzipped: a source that cannot go back, kept in a temporary file), a
# message with a 100 MB plain body and one with a 60 MB base64 body. Memory must not
# follow the size of the mailbox or of the body: each ratio holds however large the
# input is made. Written by Python's email and mailbox modules.
set -euo pipefail
dir="$(cd "$1" && pwd)"
tool="$dir/cli/ravelin-extract"
work="$dir/mail-bench"
mkdir -p "$work"

if [ ! -s "$work/box.mbox" ] || [ ! -s "$work/body.eml" ] || [ ! -s "$work/base64.eml" ]; then
  python3 - "$work" <<'PY'
import email.message, email.policy, mailbox, os, sys
work = sys.argv[1]

def lines(n, start=0):
    return "".join(f"Contact user{i}@host{i % 97}.example.org for the rest of the paragraph.\n"
                   for i in range(start, start + n))

box = mailbox.mbox(f"{work}/box.mbox.part")
box.lock()
plain = []
size, i = 0, 0
while size < 100_000_000:
    m = email.message.EmailMessage()
    m["From"] = f"sender{i}@mail.example.org"
    m["To"] = f"rcpt{i}@mail.example.org"
    m["Subject"] = f"message {i}"
    m["Date"] = "Mon, 1 Jan 2024 00:00:00 +0000"
    body = lines(40, i * 40)
    m.set_content(body)
    box.add(m)
    plain.append(f"sender{i}@mail.example.org rcpt{i}@mail.example.org\n" + body)
    size += len(body) + 200
    i += 1
box.flush()
box.unlock()
os.rename(f"{work}/box.mbox.part", f"{work}/box.mbox")
with open(f"{work}/box.txt", "w") as f:
    f.write("".join(plain))

body = lines(1_400_000)
with open(f"{work}/body.txt", "w") as f:
    f.write("sender@mail.example.org\n" + body)
for name, cte, text in (("body.eml", "8bit", body), ("base64.eml", "base64", body[: 60_000_000 * 3 // 4])):
    m = email.message.EmailMessage()
    m["From"] = "sender@mail.example.org"
    m["Subject"] = "a long one"
    m["Date"] = "Mon, 1 Jan 2024 00:00:00 +0000"
    m.set_content(text, cte=cte)
    with open(f"{work}/{name}", "wb") as f:
        f.write(m.as_bytes(policy=email.policy.SMTP))
PY
fi
[ -s "$work/box.mbox.gz" ] || gzip -1 -c "$work/box.mbox" > "$work/box.mbox.gz"

# rss FILE: the tool's maximum resident set on it, in KiB.
status=0
rss() { /usr/bin/time -f %M "$tool" "$1" 2>&1 >/dev/null | tail -1; }
mb() { echo $(( $(stat -L -c %s "$1") / 1000000 )); }

box_m=$(rss "$work/box.mbox")
gz_m=$(rss "$work/box.mbox.gz")
boxtext_m=$(rss "$work/box.txt")
body_m=$(rss "$work/body.eml")
base64_m=$(rss "$work/base64.eml")
plain_m=$(rss "$work/body.txt")
echo "mailbox $(mb "$work/box.mbox") MB: $(( box_m / 1024 )) MB, gzipped: $(( gz_m / 1024 )) MB; its text as a plain file $(mb "$work/box.txt") MB: $(( boxtext_m / 1024 )) MB"
echo "plain body $(mb "$work/body.eml") MB: $(( body_m / 1024 )) MB; base64 body $(mb "$work/base64.eml") MB: $(( base64_m / 1024 )) MB; the body as a plain file: $(( plain_m / 1024 )) MB"
awk -v bm="$box_m" -v gm="$gz_m" -v tm="$boxtext_m" -v dm="$body_m" -v em="$base64_m" -v pm="$plain_m" 'BEGIN {
  ok = 1
  r = bm / tm; printf "%-80s %8.2f  (<= 3.00: %s)\n", "mailbox of 100 MB: max RSS / its text as a plain file", r, (r <= 3 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 3
  r = gm / tm; printf "%-80s %8.2f  (<= 5.00: %s)\n", "mailbox of 100 MB, gzipped: max RSS / its text as a plain file", r, (r <= 5 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 5
  r = dm / pm; printf "%-80s %8.2f  (<= 3.00: %s)\n", "mail with a 100 MB plain body: max RSS / the body as a plain file", r, (r <= 3 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 3
  r = em / pm; printf "%-80s %8.2f  (<= 3.00: %s)\n", "mail with a 60 MB base64 body: max RSS / the body as a plain file", r, (r <= 3 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 3
  exit (ok ? 0 : 1)
}' || status=1
# The same addresses found, as many.
for pair in "box.mbox box.txt" "box.mbox.gz box.txt" "body.eml body.txt"; do
  set -- $pair
  a=$("$tool" "$work/$1" | sort | md5sum)
  b=$("$tool" "$work/$2" | sort | md5sum)
  [ "$a" = "$b" ] || { echo "$1: not the addresses of $2"; status=1; }
done
exit $status

#!/usr/bin/env bash
# ravelin-extract's format readers on inputs that cost the most, against a plain file of
# the same addresses measured in the same run:
#  - a .docx of ~50 MB of XML: memory follows its text, not its XML (max RSS against
#    the plain text's), and time stays within a bound of the plain text's;
#  - a zip of zips, 3 levels of 16, whose 4096 leaves would expand to 64 MiB each: the
#    input's budget ends it in about the time of a plain file, with a few messages;
#  - a PDF whose one page draws a stream of 4 GiB of zeros (4 MB on disk): the stream is
#    left out once it expands past --max-ratio, in a second or so rather than a minute.
#    Reaching that limit means expanding 100 times its 4 MB, some 400 MB of zeros: the
#    time is held to gzip's for inflating that much, which is the work the limit allows
#    (against the plain text's time, the same code measured under 100 on one machine and
#    170 on another, where inflating is slower beside reading); read whole, the stream
#    takes about ten times as long.
set -euo pipefail
dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
work="$dir/readers-bench"
mkdir -p "$work"
rounds=3

# Written by Python's zipfile, as an office library would: runs of formatting around
# each address, as a word processor writes them.
if [ ! -s "$work/big.docx" ] || [ ! -s "$work/bomb.zip" ]; then
  python3 - "$work" <<'PY'
import io, sys, zipfile
work = sys.argv[1]
body, plain, size, i = [], [], 0, 0
while size < 50_000_000:
    a = f"user{i}@host{i % 97}.example.org"
    body.append(f'<w:p><w:r><w:rPr><w:b/><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">Contact </w:t></w:r>'
                f'<w:r><w:rPr><w:i/></w:rPr><w:t>{a}</w:t></w:r><w:r><w:t xml:space="preserve"> for the rest'
                f' of the paragraph.</w:t></w:r></w:p>\n')
    plain.append(f"Contact {a} for the rest of the paragraph.\n")
    size += len(body[-1]); i += 1
with zipfile.ZipFile(f"{work}/big.docx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr("word/document.xml", '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/'
               '2006/main"><w:body>' + "".join(body) + "</w:body></w:document>")
with open(f"{work}/big.txt", "w") as f:
    f.write("".join(plain))
def zipped(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in members:
            z.writestr(name, data)
    return out.getvalue()
level = zipped([("leaf.txt", b"\0" * (64 << 20))])
for _ in range(3):
    level = zipped([(f"l{n}.zip", level) for n in range(16)])
with open(f"{work}/bomb.zip", "wb") as f:
    f.write(level)
PY
fi

if [ ! -s "$work/zeros.pdf" ]; then
  python3 - "$work/zeros.pdf" <<'PY'
import sys, zlib
c = zlib.compressobj(9)
parts = [c.compress(b"BT /F1 12 Tf 72 700 Td (before@zeros.example) Tj ET\n")]
zero = bytes(1 << 20)
for _ in range(4096):
    parts.append(c.compress(zero))
parts += [c.compress(b"\nBT /F1 12 Tf 72 680 Td (after@zeros.example) Tj ET\n"), c.flush()]
data = b"".join(parts)
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
pdf = bytearray(b"%PDF-1.4\n")
offsets = []
for i, o in enumerate(objs, 1):
    offsets.append(len(pdf))
    pdf += b"%d 0 obj\n" % i + o + b"\nendobj\n"
xref = len(pdf)
pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
pdf += b"".join(b"%010d 00000 n \n" % o for o in offsets)
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(pdf)
PY
fi

# rss CMD...: the command's maximum resident set, in KiB.
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

. "$here/timing.sh"
cat "$work/big.docx" "$work/big.txt" > /dev/null
docx() { "$tool" "$work/big.docx"; }
plain() { "$tool" "$work/big.txt"; }
bomb() { "$tool" "$work/bomb.zip" 2>/dev/null || true; }
zeros() { "$tool" "$work/zeros.pdf" 2>/dev/null || true; }
# As many zeros as the limit lets the PDF's stream expand to, deflated like it.
if [ ! -s "$work/zeros-limit.gz" ]; then
  head -c $(( 100 * $(stat -c %s "$work/zeros.pdf") )) /dev/zero | gzip -1 > "$work/zeros-limit.gz.tmp"
  mv "$work/zeros-limit.gz.tmp" "$work/zeros-limit.gz"
fi
inflate() { gzip -dc "$work/zeros-limit.gz"; }
read -r docx_t plain_t < <(best_pair docx plain)
read -r bomb_t _ < <(best_pair bomb plain)
read -r zeros_t inflate_t < <(best_pair zeros inflate)
docx_m=$(rss "$tool" "$work/big.docx")
plain_m=$(rss "$tool" "$work/big.txt")
bomb_m=$(rss "$tool" "$work/bomb.zip" || true)
bomb_messages=$("$tool" "$work/bomb.zip" 2>&1 >/dev/null | wc -l || true)

echo "docx: $(( $(stat -c %s "$work/big.docx") / 1000000 )) MB holding $(( $(unzip -l "$work/big.docx" | tail -1 | awk '{print $1}') / 1000000 )) MB of XML; plain text $(( $(stat -c %s "$work/big.txt") / 1000000 )) MB; bomb.zip $(( $(stat -c %s "$work/bomb.zip") / 1000 )) KB"
echo "docx: $(( docx_t / 1000 )) ms, $(( docx_m / 1024 )) MB; plain text: $(( plain_t / 1000 )) ms, $(( plain_m / 1024 )) MB; bomb.zip: $(( bomb_t / 1000 )) ms, $(( bomb_m / 1024 )) MB, $bomb_messages messages; zeros.pdf ($(( $(stat -c %s "$work/zeros.pdf") / 1000000 )) MB): $(( zeros_t / 1000 )) ms, gzip -dc of the zeros the limit allows: $(( inflate_t / 1000 )) ms"
awk -v dt="$docx_t" -v pt="$plain_t" -v dm="$docx_m" -v pm="$plain_m" -v bt="$bomb_t" -v bm="$bomb_m" -v bn="$bomb_messages" -v zt="$zeros_t" -v it="$inflate_t" 'BEGIN {
  ok = 1
  r = dm / pm; printf "%-80s %8.2f  (<= 4.00: %s)\n", "docx of 50 MB XML: max RSS / plain text max RSS", r, (r <= 4 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 4
  r = dt / pt; printf "%-80s %8.2f  (<= 150: %s)\n", "docx of 50 MB XML: time / plain text time", r, (r <= 150 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 150
  r = bt / pt; printf "%-80s %8.2f  (<= 10.0: %s)\n", "zip of 4096 nested 64 MiB leaves: time / plain text time", r, (r <= 10 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 10
  r = bm / pm; printf "%-80s %8.2f  (<= 16.0: %s)\n", "zip of 4096 nested 64 MiB leaves: max RSS / plain text max RSS", r, (r <= 16 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 16
  printf "%-80s %8d  (<= 20: %s)\n", "zip of 4096 nested 64 MiB leaves: messages", bn, (bn <= 20 ? "holds" : "DOES NOT HOLD"); ok = ok && bn <= 20
  r = zt / it; printf "%-80s %8.2f  (<= 3.00: %s)\n", "PDF of a 4 GiB stream of zeros: time / gzip -dc of the zeros the limit allows", r, (r <= 3 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 3
  exit (ok ? 0 : 1)
}'

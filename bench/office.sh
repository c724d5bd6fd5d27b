#!/usr/bin/env bash
# ravelin-extract on office documents written here by Debian's office libraries
# (python3-docx: 60,000 paragraphs, about 12 MB of XML; python3-openpyxl: 200,000 cells;
# python3-odf: 30,000 paragraphs), one thread, against `unzip -p FILE | rg -c -o`, which
# inflates every member and searches the raw XML with the same pattern: the tool reads
# the text at least 1.5 times as fast. Best of several rounds each, taking turns. (The
# pipeline finds fewer addresses: it sees the XML, where formatting splits them.)
set -euo pipefail
dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
work="$dir/office-bench"
python=/usr/bin/python3
if [ ! -f "$dir/cli/ravelin-extract-archives.so" ] || ! "$python" -c 'import docx, openpyxl, odf' 2>/dev/null; then
  echo "this build reads no office documents, or the office libraries are missing: skipped"
  exit 0
fi
mkdir -p "$work"
for kind in docx xlsx odt; do
  [ -s "$work/bench.$kind" ] && continue
  "$python" - "$work/bench.$kind.tmp" "$kind" <<'PY'
import random, sys
path, kind = sys.argv[1], sys.argv[2]
random.seed(32)
words = "the report of a meeting about budget and the office staff will write to plan next quarter".split()
def sentence(n):
    return " ".join(random.choice(words) for _ in range(n))
if kind == "docx":
    import docx
    d, scratch = docx.Document(), docx.Document()
    end = d.element.body[-1]
    # add_paragraph looks through the whole body each time: the paragraphs are made in
    # a scratch document whose body stays empty, and moved into the one saved.
    for i in range(60000):
        p = scratch.add_paragraph(sentence(8) + " ")
        if i % 3 == 0:
            p.add_run(f"person{i}@exam").bold = True
            p.add_run(f"ple{i % 50}.org")
            p.add_run(" " + sentence(4) + ".")
        else:
            p.add_run(sentence(6) + ".")
        end.addprevious(p._p)
    d.save(path)
elif kind == "xlsx":
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 20001):
        ws.append([f"name{r} surname", f"user{r}@host{r % 97}.example.com", sentence(3), sentence(3),
                   random.random() * 1000, random.randint(0, 10**6), random.random() * 1000,
                   random.randint(0, 10**6), random.random() * 1000, random.randint(0, 10**6)])
    wb.save(path)
else:
    from odf.opendocument import OpenDocumentText
    from odf.text import P, Span
    t = OpenDocumentText()
    for i in range(30000):
        p = P(text=sentence(8) + " ")
        if i % 3 == 0:
            p.addElement(Span(text=f"person{i}@exam"))
            p.addText(f"ple{i % 50}.org " + sentence(4))
        else:
            p.addText(sentence(6))
        t.text.addElement(p)
    t.save(path)
PY
  mv "$work/bench.$kind.tmp" "$work/bench.$kind"
done
pattern='[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+'
# Twenty-five rounds, a pair taking a fifth of a second: on a shared machine the tool's
# runs fall into spells of a second or more in which the same work takes half as long
# again (the pipeline's two processes much less so), and nine rounds could fall wholly in
# one. Twenty-five outlast such a spell.
rounds=${RAVELIN_BENCH_ROUNDS:-25}

. "$here/timing.sh"

line=()
ratios=()
for kind in docx xlsx odt; do
  f="$work/bench.$kind"
  ours() { "$tool" -j 1 -c "$f"; }
  # (rg exits 1 when the XML holds no whole address, as a .docx split by runs does.)
  theirs() { unzip -p "$f" | rg -c -o "$pattern" || true; }
  # One round of each first, so that the file, the module and its libraries are in memory.
  found=$(ours); theirs > /dev/null
  read -r o t < <(best_pair ours theirs)
  xml=$(unzip -l "$f" | tail -1 | awk '{ print $1 }')
  line+=("$kind: $(( xml / 1000000 )) MB of XML, $found addresses; ravelin-extract -j 1 -c $(( o / 1000 )) ms, unzip -p | rg -c -o $(( t / 1000 )) ms")
  ratios+=("$kind $t $o")
done
printf '%s\n' "${line[@]}"
printf '%s\n' "${ratios[@]}" | awk '
  { r = $2 / $3; printf "%-80s %8.2f  (>= 1.50: %s)\n", "." $1 ": unzip -p | rg -o time / ravelin-extract -j 1 time", r, (r >= 1.5 ? "holds" : "DOES NOT HOLD"); if (r < 1.5) bad = 1 }
  END { exit bad }'

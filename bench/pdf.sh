#!/usr/bin/env bash
# ravelin-extract on a folder of PDF documents made here (make-bench-pdfs: 200 reports
# of three pages, fonts embedded) against poppler's pdftotext, one process a file as a
# shell loop over a folder runs it, piped into ripgrep with the same pattern: the same
# library reading the same files, best of several rounds each, taking turns.
set -euo pipefail
dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
maker="$dir/bench/make-bench-pdfs"
if [ ! -x "$maker" ] || [ ! -f "$dir/cli/ravelin-extract-pdf.so" ]; then
  echo "this build reads no PDF (poppler missing): skipped"
  exit 0
fi
folder="$dir/pdf-bench/pdfs"
if [ ! -d "$folder" ]; then
  mkdir -p "$folder.tmp"
  QT_QPA_PLATFORM=offscreen "$maker" "$folder.tmp" 200
  mv "$folder.tmp" "$folder"
fi
pattern='[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+'
rounds=${RAVELIN_BENCH_ROUNDS:-5}

. "$here/timing.sh"

ours() { "$tool" -r -u "$folder"; }
theirs() { for f in "$folder"/*.pdf; do pdftotext -q "$f" -; done | rg -o -a "$pattern"; }
# One round of each first, so that the files and both sides' libraries are in memory.
found_ours=$(ours | wc -l)
found_theirs=$(theirs | sort -u | wc -l)
read -r ours theirs < <(best_pair ours theirs)

echo "folder: $(find "$folder" -name '*.pdf' | wc -l) PDF documents, $(du -sm "$folder" | cut -f1) MB; addresses: ravelin-extract -u $found_ours, pdftotext | rg -o (different) $found_theirs"
echo "ravelin-extract -r -u: $(( ours / 1000 )) ms, pdftotext | rg -o: $(( theirs / 1000 )) ms"
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  r = t / o; printf "%-80s %8.2f  (>= 2.00: %s)\n", "PDF folder: pdftotext | rg time / ravelin-extract -r -u time", r, (r >= 2 ? "holds" : "DOES NOT HOLD")
  exit (r >= 2 ? 0 : 1)
}'

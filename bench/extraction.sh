#!/usr/bin/env bash
# The whole process: ravelin-extract -u against ripgrep printing the same pattern's
# matches, on the corpus from /usr/share/doc; best of three runs each.
set -euo pipefail
dir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
corpus="$dir/extraction-corpus.txt"
[ -s "$corpus" ] || "$here/extraction-corpus" > "$corpus"
pattern='[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+'

. "$here/timing.sh"

ours=$(best "$tool" -u "$corpus")
rg=$(best rg -o -a "$pattern" "$corpus")
echo "corpus: $(( $(stat -c %s "$corpus") / 1000000 )) MB, $("$tool" -c "$corpus") matches, $("$tool" -uc "$corpus") unique"
echo "ravelin-extract -u: $(( ours / 1000 )) ms"
echo "rg -o -a:           $(( rg / 1000 )) ms"
awk -v a="$rg" -v b="$ours" 'BEGIN {
  r = a / b
  printf "%-80s %8.2f  (>= 3.00: %s)\n", "rg time / ravelin-extract -u time", r, (r >= 3 ? "holds" : "DOES NOT HOLD")
  exit (r >= 3 ? 0 : 1)
}'

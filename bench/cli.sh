#!/usr/bin/env bash
# ravelin-extract on real collections, each against a reference measured in the same
# run (best of several rounds each, the two sides of a ratio taking turns):
#  - a tree of small files (every uncompressed file under /usr/share/doc, copied):
#    ravelin-extract -r -u against ripgrep with the same pattern;
#  - one ~1 GB text file: two threads against one;
#  - a gzip file read directly against gzip -dc piped into the tool.
# The compressed files of /usr/share/doc are left out of the tree: ripgrep would search
# their compressed bytes while ravelin-extract reads their text, which is other work.
set -euo pipefail
dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
work="$dir/cli-bench"
mkdir -p "$work"
corpus="$dir/extraction-corpus.txt"
[ -s "$corpus" ] || "$here/extraction-corpus" > "$corpus"
pattern='[_a-zA-Z\d\-\.]+@[_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+'
# Fifteen rounds: on a shared machine the best of seven still fell in a busy spell in
# about one run of three, the ratios of short runs the most. The tree's rounds take a
# tenth of a second a pair: twice as many of them, for as good a chance of a quiet one.
rounds=${RAVELIN_BENCH_ROUNDS:-15}
tree_rounds=$(( rounds * 2 ))

tree="$work/doc"
if [ ! -d "$tree" ]; then
  mkdir -p "$tree.tmp"
  (cd /usr/share/doc && find . -type f ! -name '*.gz' -exec cp --parents -t "$tree.tmp" {} +)
  mv "$tree.tmp" "$tree"
fi
# The timed rounds read a copy of the tree in memory (tmpfs) where the machine has room
# for one: the page cache of a disk's files is not kept whole on every machine (a
# virtual machine may page out file data it judges idle, a region at a time, even
# between two rounds), and a round that meets an evicted file times the disk, not the
# search.
shm=/dev/shm
if [ -d "$shm" ] && [ -w "$shm" ] &&
   [ "$(df -Pk "$shm" | awk 'NR == 2 { print $4 }')" -gt $(( $(du -sk "$tree" | cut -f1) * 2 )) ]; then
  tree_in_memory=$(mktemp -d "$shm/ravelin-bench.XXXXXX")
  trap 'rm -rf "$tree_in_memory"' EXIT
  cp -a "$tree/." "$tree_in_memory/"
  tree=$tree_in_memory
fi
big="$work/big.txt"
if [ ! -s "$big" ]; then
  for _ in 1 2 3 4 5; do cat "$corpus"; done > "$big.tmp"
  mv "$big.tmp" "$big"
fi
gz="$work/corpus.txt.gz"
[ -s "$gz" ] || { gzip -6 -c "$corpus" > "$gz.tmp" && mv "$gz.tmp" "$gz"; }

. "$here/timing.sh"

# One round of each first, so that every file is in the page cache, the tool's modules
# and their libraries included.
cat "$big" "$gz" > /dev/null
rg -o -a "$pattern" "$tree" > /dev/null || true
"$tool" -r -u "$tree" > /dev/null || true

ours_tree() { "$tool" -r -u "$tree"; }
rg_tree() { rg -o -a "$pattern" "$tree"; }
one() { "$tool" -c -j 1 "$big"; }
two() { "$tool" -c -j 2 "$big"; }
direct() { "$tool" -c "$gz"; }
piped() { gzip -dc "$gz" | "$tool" -c; }
read -r ours_tree rg_tree < <(rounds=$tree_rounds best_pair ours_tree rg_tree)
read -r one two < <(best_pair one two)
read -r direct piped < <(best_pair direct piped)

echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sm "$tree" | cut -f1) MB; big file: $(( $(stat -c %s "$big") / 1000000 )) MB; gzip file: $(( $(stat -c %s "$gz") / 1000000 )) MB"
echo "ravelin-extract -r -u tree: $(( ours_tree / 1000 )) ms, rg -o -a tree: $(( rg_tree / 1000 )) ms"
echo "big file -j 1: $(( one / 1000 )) ms, -j 2: $(( two / 1000 )) ms"
echo "file.gz: $(( direct / 1000 )) ms, gzip -dc | ravelin-extract: $(( piped / 1000 )) ms"
awk -v rt="$rg_tree" -v ot="$ours_tree" -v one="$one" -v two="$two" -v d="$direct" -v p="$piped" 'BEGIN {
  ok = 1
  r = rt / ot;  printf "%-80s %8.2f  (>= 3.00: %s)\n", "tree: rg time / ravelin-extract -r -u time", r, (r >= 3 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 3
  r = one / two; printf "%-80s %8.2f  (>= 1.60: %s)\n", "1 GB file: -j 1 time / -j 2 time", r, (r >= 1.6 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 1.6
  r = d / p;    printf "%-80s %8.2f  (<= 1.10: %s)\n", "gzip: direct time / gzip -dc | ravelin-extract time", r, (r <= 1.1 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 1.1
  exit (ok ? 0 : 1)
}'

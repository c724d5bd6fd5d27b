#!/usr/bin/env bash
# ravelin-extract on real collections, each against a reference measured in the same
# run (best of several rounds each, the two sides of a ratio taking turns):
#  - a tree of small files (every text file under /usr/share/doc, copied):
#    ravelin-extract -r -u against a reader that only lists and reads it on two threads
#    (minimal-reader), and, printed only, against ripgrep with the same pattern;
#  - one ~1 GB text file: two threads against one;
#  - a gzip file read directly against gzip -dc piped into the tool;
#  - text dense with addresses (lines of a@b.cc; random addresses): the default two
#    threads against one, at least as fast;
#  - memory: the addresses of a file as .gz and as .tgz against the same file read
#    plain, the largest resident size of each run (and its time, printed).
# The compressed files and documents of /usr/share/doc are left out of the tree: ripgrep
# would search their bytes while ravelin-extract reads their text, which is other work
# (pdf.sh and readers.sh weigh it). One 100-page PDF alone takes longer to lay out than
# the whole tree takes to search.
# The tree is held against the minimal reader rather than against ripgrep: what such a
# run costs is mostly the system's (opening, reading, page faults), and its price moves
# with the machine. On one virtual machine a page fault cost 16 µs, and the minimal
# reader itself ran only 3.2-3.6 times as fast as ripgrep, where on another the tool
# alone did 3 times. The ripgrep time is still printed.
set -euo pipefail
dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$dir/cli/ravelin-extract"
minimal="$dir/bench/minimal-reader"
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

tree="$work/doc-text"
if [ ! -d "$tree" ]; then
  mkdir -p "$tree.tmp"
  documents=()
  for ext in gz bz2 xz zst zip tar tgz pdf rtf eml mbox msg doc xls ppt docx xlsx pptx odt ods odp odg; do
    documents+=(! -iname "*.$ext")
  done
  (cd /usr/share/doc && find . -type f "${documents[@]}" -exec cp --parents -t "$tree.tmp" {} +)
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
# 200 MB of one short address a line, and 150 MB of random ones (the same every run).
dense="$work/dense.txt"
# (yes ends by SIGPIPE: out of a pipeline, where pipefail would take it for a failure.)
[ -s "$dense" ] || { head -c 200000000 < <(yes a@b.cc) > "$dense.tmp" && mv "$dense.tmp" "$dense"; }
addresses="$work/addresses/addresses.txt"
if [ ! -s "$addresses" ]; then
  mkdir -p "$work/addresses"
  awk 'BEGIN {
    srand(24); a = "abcdefghijklmnopqrstuvwxyz"; split("com org net de co.uk", tld, " ")
    while (n < 150000000) {
      s = ""; k = 3 + int(rand() * 10); for (i = 0; i < k; ++i) s = s substr(a, 1 + int(rand() * 26), 1)
      s = s "@"; k = 3 + int(rand() * 8); for (i = 0; i < k; ++i) s = s substr(a, 1 + int(rand() * 26), 1)
      s = s "." tld[1 + int(rand() * 5)]; print s; n += length(s) + 1
    }
  }' > "$addresses.tmp"
  mv "$addresses.tmp" "$addresses"
fi
[ -s "$addresses.gz" ] || { gzip -1 -c "$addresses" > "$addresses.gz.tmp" && mv "$addresses.gz.tmp" "$addresses.gz"; }
[ -s "$work/addresses.tgz" ] ||
  { tar -czf "$work/addresses.tgz.tmp" -C "$work/addresses" addresses.txt && mv "$work/addresses.tgz.tmp" "$work/addresses.tgz"; }

. "$here/timing.sh"

# One round of each first, so that every file is in the page cache, the tool's modules
# and their libraries included.
cat "$big" "$gz" > /dev/null
rg -o -a "$pattern" "$tree" > /dev/null || true
"$tool" -r -u "$tree" > /dev/null || true
"$minimal" "$tree" > /dev/null

ours_tree() { "$tool" -r -u "$tree"; }
rg_tree() { rg -o -a "$pattern" "$tree"; }
minimal_tree() { "$minimal" "$tree"; }
one() { "$tool" -c -j 1 "$big"; }
two() { "$tool" -c -j 2 "$big"; }
direct() { "$tool" -c "$gz"; }
piped() { gzip -dc "$gz" | "$tool" -c; }
read -r ours_tree minimal_tree < <(rounds=$tree_rounds best_pair ours_tree minimal_tree)
read -r rg_tree < <(rounds=$tree_rounds best rg_tree)
read -r one two < <(best_pair one two)
read -r direct piped < <(best_pair direct piped)
dense_one() { "$tool" -j 1 "$dense"; }
dense_two() { "$tool" -j 2 "$dense"; }
random_one() { "$tool" -j 1 "$addresses"; }
random_two() { "$tool" -j 2 "$addresses"; }
read -r dense_one dense_two < <(best_pair dense_one dense_two)
read -r random_one random_two < <(best_pair random_one random_two)

# The largest resident size (KiB) and the time (ms) of the best of three runs each.
peak() {
  local best_kb= best_ms=
  for _ in 1 2 3; do
    local out kb ms
    out=$( { /usr/bin/time -f '%M %e' "$tool" "$1" > /dev/null; } 2>&1 | tail -n 1)
    kb=${out% *}; ms=$(awk -v s="${out#* }" 'BEGIN { printf "%d", s * 1000 }')
    if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb=$kb; fi
    if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
  done
  echo "$best_kb $best_ms"
}
read -r plain_kb plain_ms < <(peak "$addresses")
read -r gz_kb gz_ms < <(peak "$addresses.gz")
read -r tgz_kb tgz_ms < <(peak "$work/addresses.tgz")

echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sm "$tree" | cut -f1) MB; big file: $(( $(stat -c %s "$big") / 1000000 )) MB; gzip file: $(( $(stat -c %s "$gz") / 1000000 )) MB"
echo "ravelin-extract -r -u tree: $(( ours_tree / 1000 )) ms, minimal reader: $(( minimal_tree / 1000 )) ms, rg -o -a: $(( rg_tree / 1000 )) ms (rg / ravelin-extract $(awk -v a="$rg_tree" -v b="$ours_tree" 'BEGIN { printf "%.2f", a / b }'))"
echo "big file -j 1: $(( one / 1000 )) ms, -j 2: $(( two / 1000 )) ms"
echo "file.gz: $(( direct / 1000 )) ms, gzip -dc | ravelin-extract: $(( piped / 1000 )) ms"
echo "a@b.cc lines, $(( $(stat -c %s "$dense") / 1000000 )) MB: -j 1 $(( dense_one / 1000 )) ms, -j 2 $(( dense_two / 1000 )) ms; random addresses, $(( $(stat -c %s "$addresses") / 1000000 )) MB: -j 1 $(( random_one / 1000 )) ms, -j 2 $(( random_two / 1000 )) ms"
echo "random addresses: plain $(( plain_kb / 1024 )) MiB in $plain_ms ms, .gz $(( gz_kb / 1024 )) MiB in $gz_ms ms, .tgz $(( tgz_kb / 1024 )) MiB in $tgz_ms ms (largest resident size)"
awk -v mt="$minimal_tree" -v ot="$ours_tree" -v one="$one" -v two="$two" -v d="$direct" -v p="$piped" \
    -v d1="$dense_one" -v d2="$dense_two" -v r1="$random_one" -v r2="$random_two" \
    -v pk="$plain_kb" -v gk="$gz_kb" -v tk="$tgz_kb" 'BEGIN {
  ok = 1
  r = mt / ot;  printf "%-80s %8.2f  (>= 0.60: %s)\n", "tree: minimal reader time / ravelin-extract -r -u time", r, (r >= 0.6 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 0.6
  r = one / two; printf "%-80s %8.2f  (>= 1.60: %s)\n", "1 GB file: -j 1 time / -j 2 time", r, (r >= 1.6 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 1.6
  r = d / p;    printf "%-80s %8.2f  (<= 1.10: %s)\n", "gzip: direct time / gzip -dc | ravelin-extract time", r, (r <= 1.1 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 1.1
  r = d1 / d2;  printf "%-80s %8.2f  (>= 1.00: %s)\n", "a@b.cc lines: -j 1 time / -j 2 time", r, (r >= 1 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 1
  r = r1 / r2;  printf "%-80s %8.2f  (>= 1.00: %s)\n", "random addresses: -j 1 time / -j 2 time", r, (r >= 1 ? "holds" : "DOES NOT HOLD"); ok = ok && r >= 1
  # Memory: no more than half again the plain run, and 16 MiB for the readers of archives.
  r = gk / (1.5 * pk + 16384); printf "%-80s %8.2f  (<= 1.00: %s)\n", "memory: .gz / (1.5 x plain + 16 MiB)", r, (r <= 1 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 1
  r = tk / (1.5 * pk + 16384); printf "%-80s %8.2f  (<= 1.00: %s)\n", "memory: .tgz / (1.5 x plain + 16 MiB)", r, (r <= 1 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 1
  exit (ok ? 0 : 1)
}'

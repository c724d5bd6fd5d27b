#!/usr/bin/env bash
# ravelin-extract's memory with -u and how soon it prints, each against a reference
# measured in the same run:
#  - 6 million different addresses (random, one a line): the largest resident size of
#    `-u` over the number of different addresses, the whole process counted, and against
#    a plain run of the same file;
#  - a small file, then one that takes seconds to read (1 GB of text without an address,
#    through a FIFO): the time until the small file's address reaches the pipe the
#    output goes into, against the whole run, on one thread and on the default two.
set -euo pipefail
dir="$(cd "$1" && pwd)"
tool="$dir/cli/ravelin-extract"
work="$dir/stream-bench"
mkdir -p "$work"

distinct="$work/distinct.txt"
if [ ! -s "$distinct" ]; then
  awk 'BEGIN {
    srand(31); a = "abcdefghijklmnopqrstuvwxyz"; split("com org net de co.uk", tld, " ")
    for (n = 0; n < 6000000; ++n) {
      s = ""; k = 3 + int(rand() * 10); for (i = 0; i < k; ++i) s = s substr(a, 1 + int(rand() * 26), 1)
      s = s "@"; k = 3 + int(rand() * 8); for (i = 0; i < k; ++i) s = s substr(a, 1 + int(rand() * 26), 1)
      s = s "." tld[1 + int(rand() * 5)]; print s
    }
  }' > "$distinct.tmp"
  mv "$distinct.tmp" "$distinct"
fi
different=$("$tool" -u -c "$distinct")

# The largest resident size (KiB) of the best of three runs.
peak() {
  local best=
  for _ in 1 2 3; do
    local kb
    kb=$( { /usr/bin/time -f '%M' "$tool" "$@" > /dev/null; } 2>&1 | tail -n 1)
    if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best=$kb; fi
  done
  echo "$best"
}
unique_kb=$(peak -u "$distinct")
plain_kb=$(peak "$distinct")

# Microseconds from the start until the first line comes out of the pipe, and until
# the run ends: a small file first, then 1 GB of text through a FIFO.
small="$work/small.txt"
echo "first@small.example" > "$small"
fifo="$work/slow.fifo"
rm -f "$fifo"
mkfifo "$fifo"
trap 'rm -f "$fifo"' EXIT
first_line() {
  local jobs=$1 t0 first
  (yes "text without an address, line after line of it" | head -c 1000000000 > "$fifo") &
  t0=${EPOCHREALTIME/[.,]/}
  first=$("$tool" "$jobs" "$small" "$fifo" | {
    read -r line
    echo $(( ${EPOCHREALTIME/[.,]/} - t0 ))
    cat > /dev/null
  })
  echo "$first $(( ${EPOCHREALTIME/[.,]/} - t0 ))"
  wait
}
best_first() {
  local best_first= best_whole=
  for _ in 1 2 3; do
    read -r f w < <(first_line "$1")
    if [ -z "$best_first" ] || [ "$f" -lt "$best_first" ]; then best_first=$f; fi
    if [ -z "$best_whole" ] || [ "$w" -lt "$best_whole" ]; then best_whole=$w; fi
  done
  echo "$best_first $best_whole"
}
read -r first_one whole_one < <(best_first -j1)
read -r first_two whole_two < <(best_first -j2)

echo "$different different addresses, $(( $(stat -L -c %s "$distinct") / 1000000 )) MB: -u $(( unique_kb / 1024 )) MiB, plain $(( plain_kb / 1024 )) MiB (largest resident size)"
echo "small file then 1 GB through a FIFO: first line -j1 $(( first_one / 1000 )) ms of $(( whole_one / 1000 )) ms, -j2 $(( first_two / 1000 )) ms of $(( whole_two / 1000 )) ms"
awk -v n="$different" -v u="$unique_kb" -v p="$plain_kb" -v f1="$first_one" -v w1="$whole_one" \
    -v f2="$first_two" -v w2="$whole_two" 'BEGIN {
  ok = 1
  r = u * 1024 / n; printf "%-80s %8.1f  (<= 50: %s)\n", "-u: largest resident size / different addresses (bytes)", r, (r <= 50 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 50
  printf "%-80s %8.1f\n", "-u: (largest resident size - plain run'"'"'s) / different addresses (bytes)", (u - p) * 1024 / n
  r = f1 / w1; printf "%-80s %8.3f  (<= 0.05: %s)\n", "-j1: time to the first line / time of the run", r, (r <= 0.05 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 0.05
  r = f2 / w2; printf "%-80s %8.3f  (<= 0.05: %s)\n", "-j2: time to the first line / time of the run", r, (r <= 0.05 ? "holds" : "DOES NOT HOLD"); ok = ok && r <= 0.05
  exit (ok ? 0 : 1)
}'

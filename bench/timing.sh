# Sourced by the benchmark scripts (not run by itself).
# best CMD...: the shortest of $rounds timings (default 3) of CMD with its output
# dropped, in microseconds; the shortest is the least disturbed by the other work of a
# shared machine.
best() {
  local best=
  for _ in $(seq "${rounds:-3}"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" > /dev/null
    t1=$(date +%s%N)
    local t=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

# best_pair A B: the shortest of $rounds timings of the commands (or functions) A and B,
# run in turn, in microseconds ("A B"). Taking turns gives both the same moments of a
# shared machine, so that a busy spell does not fall on one side of a ratio only.
best_pair() {
  local a=$1 b=$2 best_a= best_b=
  for _ in $(seq "${rounds:-3}"); do
    local t0 t1 t
    t0=$(date +%s%N); $a > /dev/null; t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 )); if [ -z "$best_a" ] || [ "$t" -lt "$best_a" ]; then best_a=$t; fi
    t0=$(date +%s%N); $b > /dev/null; t1=$(date +%s%N)
    t=$(( (t1 - t0) / 1000 )); if [ -z "$best_b" ] || [ "$t" -lt "$best_b" ]; then best_b=$t; fi
  done
  echo "$best_a $best_b"
}

# Sourced by the benchmark scripts (not run by itself).

# Times are read from bash's own clock, ${EPOCHREALTIME/[.,]/} (microseconds): a `date`
# process at each end of a timing would add its own start-up (about 2 ms here) to every
# command timed, and so pull every ratio towards 1.

# best CMD...: the shortest of $rounds timings (default 3) of CMD with its output
# dropped, in microseconds; the shortest is the least disturbed by the other work of a
# shared machine.
best() {
  local best=
  for _ in $(seq "${rounds:-3}"); do
    local t0 t1
    t0=${EPOCHREALTIME/[.,]/}
    "$@" > /dev/null
    t1=${EPOCHREALTIME/[.,]/}
    local t=$(( t1 - t0 ))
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
    t0=${EPOCHREALTIME/[.,]/}; $a > /dev/null; t1=${EPOCHREALTIME/[.,]/}
    t=$(( t1 - t0 )); if [ -z "$best_a" ] || [ "$t" -lt "$best_a" ]; then best_a=$t; fi
    t0=${EPOCHREALTIME/[.,]/}; $b > /dev/null; t1=${EPOCHREALTIME/[.,]/}
    t=$(( t1 - t0 )); if [ -z "$best_b" ] || [ "$t" -lt "$best_b" ]; then best_b=$t; fi
  done
  echo "$best_a $best_b"
}

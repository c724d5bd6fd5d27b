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

# Sourced by the driver's test scripts (sh), after they set $driver (the velomir-dev program) and
# $scratch (a folder of their own): fail TEXT... ends the test with TEXT; velomir STATUS
# ARGUMENT... runs the driver, its standard output in $scratch/out and its standard error in
# $scratch/err, and fails unless it exits with STATUS.
fail() {
  echo "$*"
  exit 1
}
velomir() {
  expected="$1"
  shift
  status=0
  "$driver" "$@" > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" = "$expected" ] ||
    fail "velomir-dev $*: exit $status, not $expected; output: $(cat "$scratch/out"); errors: $(cat "$scratch/err")"
}

# Sourced by the driver's test scripts (sh), after they set $driver (the velomir-dev program) and
# $scratch (a folder of their own): fail TEXT... ends the test with TEXT; velomir STATUS
# ARGUMENT... runs the driver, its standard output in $scratch/out and its standard error in
# $scratch/err, and fails unless it exits with STATUS; expect_out TEXT fails unless standard
# output is TEXT and one newline, byte for byte; expect_err TEXT fails unless standard error holds
# TEXT; check TEXT ARGUMENT... runs the driver expecting
# exit 0 and that output (a script may define its own expect_out after sourcing this). After
# start_testhub (testhub_session.sh), use_testhub_folders makes $scratch inside the hub's folder
# and points the user folders and the model hub there.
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
expect_out() {
  printf '%s\n' "$1" > "$scratch/expected"
  cmp -s "$scratch/out" "$scratch/expected" || fail "output '$(cat "$scratch/out")', not '$1'"
}
expect_err() {  # expect_err TEXT: standard error holds TEXT
  grep -qF -- "$1" "$scratch/err" || fail "errors '$(cat "$scratch/err")' lack '$1'"
}
check() {
  printed="$1"
  shift
  velomir 0 "$@"
  expect_out "$printed"
}
use_testhub_folders() {
  scratch="$testhub_folder/scratch"
  mkdir "$scratch"
  export HOME="$testhub_folder/home" XDG_DATA_HOME="$testhub_folder/data" XDG_STATE_HOME="$testhub_folder/state" \
    XDG_CONFIG_HOME="$testhub_folder/config" REGISTRY_URL="$testhub_address"
  unset MODEL_REGISTRY_URL HF_TOKEN
}

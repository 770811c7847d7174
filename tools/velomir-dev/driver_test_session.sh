# Sourced by the driver's test scripts (sh), after they set $driver (the velomir-dev program) and
# $scratch (a folder of their own): fail TEXT... ends the test with TEXT; velomir STATUS
# ARGUMENT... runs the driver, its standard output in $scratch/out and its standard error in
# $scratch/err, and fails unless it exits with STATUS; expect_out TEXT fails unless standard
# output is TEXT and one newline, byte for byte; check TEXT ARGUMENT... runs the driver expecting
# exit 0 and that output (a script may define its own expect_out after sourcing this). The checks
# on the last run's files: expect_in FILE TEXT [WHAT] (out or err holds a fixed TEXT),
# expect_match FILE PATTERN WHAT (a grep pattern), printed LINE (out has exactly that line),
# expect_err TEXT (err holds TEXT), failed TEXT (err has the driver's error line TEXT), silent TEXT
# (err does not hold TEXT). After start_testhub (testhub_session.sh), use_testhub_folders makes
# $scratch inside the hub's folder and points the user folders and the model hub there, and
# requests counts the GET requests the hub has answered so far.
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
expect_in() {
  grep -qF -- "$2" "$scratch/$1" || fail "${3:+$3: }no '$2' in $(cat "$scratch/$1")"
}
expect_match() {
  grep -q -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}
printed() {
  grep -qxF -- "$1" "$scratch/out" || fail "no line '$1' in $(cat "$scratch/out")"
}
expect_err() {
  grep -qF -- "$1" "$scratch/err" || fail "errors '$(cat "$scratch/err")' lack '$1'"
}
failed() {
  grep -qxF -- "velomir-dev: $1" "$scratch/err" || fail "no error '$1' in $(cat "$scratch/err")"
}
silent() {
  ! grep -qF -- "$1" "$scratch/err" || fail "'$1' was logged: $(cat "$scratch/err")"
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
requests() { grep -c "^GET " "$testhub_folder/requests" || true; }

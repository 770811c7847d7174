#!/bin/sh
# velomir-dev der and der-mask over turn files: a perfect hypothesis under other labels, one
# speaker split in two, an empty hypothesis, the collar around a boundary at 10 s, and settings
# or turns that leave no grid to score on.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "$*"
  exit 1
}
velomir() {  # velomir STATUS ARGUMENT...: output in $scratch/out, errors in $scratch/err
  expected="$1"
  shift
  status=0
  "$driver" "$@" > "$scratch/out" 2> "$scratch/err" || status=$?
  [ "$status" = "$expected" ] ||
    fail "velomir-dev $*: exit $status, not $expected; output: $(cat "$scratch/out"); errors: $(cat "$scratch/err")"
}
expect_in() {  # expect_in FILE LINE
  grep -qxF -- "$2" "$scratch/$1" || fail "no line '$2' in $(cat "$scratch/$1")"
}

cat > "$scratch/ref.json" <<'TURNS'
[{"speaker": "A", "start": 0, "end": 10}, {"speaker": "B", "start": 10, "end": 20}]
TURNS
cat > "$scratch/renamed.json" <<'TURNS'
[{"speaker": "spk1", "start": 0, "end": 10, "confidence": 0.9}, {"speaker": "spk2", "start": 10, "end": 20}]
TURNS
cat > "$scratch/split.json" <<'TURNS'
[{"speaker": "spk1", "start": 0, "end": 10}, {"speaker": "spk2", "start": 10, "end": 15},
 {"speaker": "spk3", "start": 15, "end": 20}]
TURNS
echo "[]" > "$scratch/empty.json"
echo '[{"speaker": "A", "start": 0, "end": 1e300}]' > "$scratch/far.json"

velomir 0 der "$scratch/ref.json" "$scratch/renamed.json" --step 0.01 --collar 0.5
expect_in out "der 0.0000"
expect_in out "mapping spk1 -> A"
expect_in out "mapping spk2 -> B"
velomir 0 der "$scratch/ref.json" "$scratch/split.json"
expect_in out "confusion 5.000"
expect_in out "total reference speech 20.000"
[ "$(grep -c '^mapping ' "$scratch/out")" = 2 ] || fail "one half mapped: $(cat "$scratch/out")"
velomir 0 der "$scratch/ref.json" "$scratch/empty.json"
expect_in out "der 1.0000"
expect_in out "miss 20.000"
velomir 0 der "$scratch/empty.json" "$scratch/empty.json"
expect_in out "der 0.0000"
grep -q '^mapping' "$scratch/out" && fail "a mapping without speakers: $(cat "$scratch/out")"

velomir 0 der-mask "$scratch/ref.json" --frames 1100 --step 0.01 --collar 0.5
expect_in out "not scored 0 to 24"
expect_in out "not scored 975 to 1024"
expect_in out "scored 1025 of 1100 frames"
velomir 0 der-mask "$scratch/ref.json" --frames 1100 --step 0.01 --collar 0
expect_in out "scored 1100 of 1100 frames"

velomir 1 der "$scratch/ref.json" "$scratch/renamed.json" --step 0
grep -q "not 0.0" "$scratch/err" || fail "--step 0: $(cat "$scratch/err")"
velomir 1 der "$scratch/ref.json" "$scratch/renamed.json" --collar -1
grep -q "not -1.0" "$scratch/err" || fail "--collar -1: $(cat "$scratch/err")"
velomir 1 der "$scratch/far.json" "$scratch/renamed.json"
grep -q "1e+300" "$scratch/err" || fail "a turn ending at 1e300 s: $(cat "$scratch/err")"
velomir 1 der "$scratch/ref.json" "$scratch/missing.json"
velomir 2 der-mask "$scratch/ref.json"
echo "velomir-dev der: all checks passed"

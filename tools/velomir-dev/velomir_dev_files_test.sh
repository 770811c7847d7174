#!/bin/sh
# velomir-dev over the files kept beside the diarizers, no hub needed. speakers: known-speaker
# files as another program writes them, a speaker with a history beyond the 50 kept when adding,
# one whose embedding has the wrong size, a file written back and read again, and an object
# without one of its keys. der and der-mask: turn files, a perfect hypothesis under other labels, one speaker split in two,
# an empty hypothesis, the collar around a boundary at 10 s, and settings or turns that leave no
# grid to score on.
set -eu
driver="$1"
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

. "$(dirname "$0")/driver_test_session.sh"

# speaker ID VALUES HISTORY [PERMANENT-KEY]: one speaker object, its embedding VALUES long.
speaker() {
  awk -v id="$1" -v values="$2" -v history="$3" -v permanent="${4-isPermanent}" 'BEGIN {
    vector = "["; for (i = 0; i < values; i++) vector = vector (i ? "," : "") (i == 0 ? 1 : 0); vector = vector "]"
    printf "{\"id\": \"%s\", \"name\": \"Speaker %s\", \"currentEmbedding\": %s, \"duration\": 12.5,", id, id, vector
    printf " \"createdAt\": 787000000.25, \"updatedAt\": 787000100, \"updateCount\": %d, \"rawEmbeddings\": [", history + 1
    for (h = 0; h < history; h++)
      printf "%s{\"segmentId\": \"%08X-0000-4000-8000-000000000000\", \"embedding\": %s, \"timestamp\": %d}",
             (h ? "," : ""), h, vector, 787000000 + h
    printf "], \"%s\": false}", permanent
  }'
}

{ echo "["; speaker 3 256 80; echo ","; speaker x 255 0; echo "]"; } > "$scratch/known.json"
velomir 0 speakers load "$scratch/known.json" --write "$scratch/out.json"
expect_in err "Skipping speaker x - invalid embedding size: 255"
expect_in err "Initialized known speaker: 3 with 80 raw embeddings"
expect_in err "Initialized with 1 known speakers, next ID will be: 4"
expect_in out 'speaker 3 "Speaker 3" history 80 duration 12.50 updates 81'
expect_in out "next id 4"
cp "$scratch/out" "$scratch/first"
velomir 0 speakers load "$scratch/out.json" --write "$scratch/again.json"
cmp -s "$scratch/out" "$scratch/first" || fail "reading the written file back gives $(cat "$scratch/out")"
cmp -s "$scratch/out.json" "$scratch/again.json" || fail "the written file changes when written again"

{ echo "["; speaker 5 256 1 other; echo "]"; } > "$scratch/incomplete.json"
velomir 1 speakers load "$scratch/incomplete.json"
expect_in err "isPermanent"
velomir 2 speakers load "$scratch/known.json" --mode sometimes
velomir 1 speakers load "$scratch/missing.json"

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
echo "velomir-dev speakers, der, der-mask: all checks passed"

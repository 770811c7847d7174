#!/bin/sh
# velomir-dev speakers over known-speaker files as another program writes them: a speaker with
# a history beyond the 50 kept when adding, one whose embedding has the wrong size, a file
# written back and read again, and an object without one of its keys.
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
expect_in() {  # expect_in FILE PATTERN
  grep -qF -- "$2" "$scratch/$1" || fail "no '$2' in $(cat "$scratch/$1")"
}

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
echo "velomir-dev speakers: all checks passed"

#!/bin/sh
# say styletts2 as a developer runs it: the generated StyleTTS2 set from quendra-testhub into a
# fresh home (fetched once, then found in the cache), two frames of 300 samples a token, the same
# seed twice, IPA too long for the largest bucket, and a missing reference.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set styletts2
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
cache="$HOME/.cache/velomir/Models/styletts2"

velomir 0 write-recording silence-then-voice "$scratch/ref.wav" --seconds 1
velomir 0 say styletts2 --reference "$scratch/ref.wav" -o "$scratch/out.wav" "Hello there."
expect_in err "Loaded Misaki lexicon cache: 4 lower entries, 9 case-sensitive entries" "the first run"
expect_in err "StyleTTS2 ready (compute units: all)" "the first run"
# "həloʊ ðɛɹ ." is 12 ids with the pad: 12 x 600 samples.
expect_in out "styletts2: 7200 samples at 24000 Hz (" "the first run"
# A 16-bit mono WAV at 24000 Hz: channels 1 at byte 22, the rate at byte 24.
[ "$(od -An -tu2 -j22 -N2 "$scratch/out.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -tu4 -j24 -N4 "$scratch/out.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"

before="$(requests)"
velomir 0 say styletts2 --reference "$scratch/ref.wav" -o "$scratch/again.wav" "Hello there."
expect_in err "StyleTTS2 default models found in cache at $cache" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub"
cmp -s "$scratch/out.wav" "$scratch/again.wav" || fail "the same seed spoke differently"
velomir 0 say styletts2 --reference "$scratch/ref.wav" --seed 9 --alpha 0.5 --beta 0.5 -o "$scratch/other.wav" \
  "Hello there."
cmp -s "$scratch/out.wav" "$scratch/other.wav" && fail "another seed and style weights spoke the same"

ipa="$(printf 'a%.0s' $(seq 1 300))"
velomir 1 say styletts2 --ipa --reference "$scratch/ref.wav" -o "$scratch/x.wav" "$ipa"
expect_in err "No StyleTTS2 token-axis bucket fits 301 tokens (max bucket = 256)." "long IPA"
velomir 2 say styletts2 -o "$scratch/x.wav" "Hello."
expect_in err "say styletts2 needs --reference FILE.wav" "no reference"
echo "say styletts2: all cases passed"

#!/bin/sh
# velomir-dev's say supertonic as a developer runs it: the generated Supertonic-3 set from
# quendra-testhub into a fresh home (fetched once with voice M1, then read from the cache), the
# WAV it writes at the configuration's rate, the other vector estimators, and the errors of a
# language code, a voice and a voice-style file.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set supertonic
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
# wav_field FILE OFFSET BYTES: a little-endian header field in decimal.
wav_field() { od -An -tu"$3" -j "$2" -N "$3" "$1" | tr -d ' '; }

text="Hello world. How are you today?"
repository="$HOME/.cache/velomir/Models/supertonic-3"
velomir 0 say supertonic --language en --voice M1 -o "$scratch/out.wav" "$text"
expect_in err "Supertonic-3 ready (compute units: all)" "the first run"
expect_in err "Downloading Supertonic-3 voice M1 from HuggingFace" "the first run"
# "<en>Hello world. How are you today?</en>": 40 tokens of 0.1 s.
expect_in out "supertonic: 176400 samples at 44100 Hz (4.00 s) -> $scratch/out.wav" "the first run"
[ "$(wav_field "$scratch/out.wav" 22 2)" = 1 ] || fail "not mono: $(wav_field "$scratch/out.wav" 22 2) channels"
[ "$(wav_field "$scratch/out.wav" 24 4)" = 44100 ] || fail "not 44100 Hz: $(wav_field "$scratch/out.wav" 24 4)"
[ -e "$repository/voice_styles/M1.json" ] || fail "no voice M1 in $repository"
[ ! -e "$repository/voice_styles/F1.json" ] || fail "voice F1 came along with M1"
[ ! -e "$repository/VectorEstimatorVariants/VectorEstimator_int8.mlmodelc" ] || fail "the int8 estimator came along"

before="$(requests)"
velomir 0 say supertonic --language en --voice m1 -o "$scratch/again.wav" "$text"
expect_in err "Supertonic-3 assets found in cache at $repository" "the second run"
expect_in err "Supertonic-3 voice M1 found in cache" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"

# Three paragraphs, two pauses of 0.25 s: 11,025 samples each between the chunks.
velomir 0 say supertonic --language en --voice F3 --pause 0.25 --steps 2 -o "$scratch/three.wav" "One.

Two.

Three."
expect_in out "supertonic: 202860 samples at 44100 Hz" "three chunks"

# The other estimators, fetched when first asked for: "<fr>Bonjour.</fr>" is 17 tokens.
for estimator in dyn-int8 fp16; do
  velomir 0 say supertonic --language fr --voice M5 --estimator "$estimator" -o "$scratch/$estimator.wav" "Bonjour."
  expect_in out "supertonic: 74970 samples at 44100 Hz (1.70 s)" "$estimator"
done
[ -e "$repository/VectorEstimatorVariants/VectorEstimator_int8.mlmodelc" ] || fail "no int8 estimator fetched"

# The configuration's rate is the file's.
sed 's/44100/24000/' "$repository/tts.json" > "$scratch/tts.json"
cp "$scratch/tts.json" "$repository/tts.json"
velomir 0 say supertonic --language en --voice M1 -o "$scratch/slow.wav" "$text"
expect_in out "supertonic: 96000 samples at 24000 Hz (4.00 s)" "a tts.json of 24000"
[ "$(wav_field "$scratch/slow.wav" 24 4)" = 24000 ] || fail "not 24000 Hz: $(wav_field "$scratch/slow.wav" 24 4)"

velomir 1 say supertonic --language KO --voice M1 -o "$scratch/x.wav" "$text"
expect_in err "Supertonic3 unsupported language 'KO'. Available: en, ko, ja, ar, bg, cs, da, de, el, es, et, fi, fr, hi, hr, hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, vi, na" "KO"
velomir 2 say supertonic --language en --voice X9 -o "$scratch/x.wav" "$text"
expect_in err "unknown voice 'X9'" "voice X9"
velomir 2 say supertonic --language en --voice M1 --estimator ane-int5 -o "$scratch/x.wav" "$text"
expect_in err "unknown estimator 'ane-int5'" "ane-int5"
velomir 1 say supertonic --language en --voice M1 -o "$scratch/x.wav" "   "
expect_in err "Supertonic3 received empty text after normalization." "blank text"
sed 's/"dims":\[1,8,16\]/"dims":[1,16,8]/' "$repository/voice_styles/M1.json" > "$scratch/my-voice.json"
velomir 1 say supertonic --language en --voice "$scratch/my-voice.json" -o "$scratch/x.wav" "$text"
expect_in err "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 16, 8]" "a voice of [1, 16, 8]"
echo "velomir-dev say supertonic: all checks passed"

#!/bin/sh
# say luxtts as a developer runs it: the generated LuxTTS set from quendra-testhub into a fresh
# home (fetched once, then found in the cache), the ane variant by the environment, and the
# errors of a missing prompt and a bad variant.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set luxtts
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
unset VELOMIR_LUXTTS_VARIANT
cache="$HOME/.cache/velomir/Models/luxtts"

velomir 0 write-recording silence-then-voice "$scratch/p.wav" --seconds 2
velomir 0 say luxtts --prompt "$scratch/p.wav" --transcript "This is my voice." -o "$scratch/out.wav" \
  "Good morning to you."
expect_in err "Downloading LuxTTS CoreML assets (gpu/) from HuggingFace…" "the first run"
expect_in err "LuxTTS ready (variant: gpu)" "the first run"
expect_in err "LuxTTS synth: prompt 188 frames, generated " "the first run"
expect_in err "(bucket 282), " "the first run"
expect_in err " samples @48kHz" "the first run"
expect_in out "luxtts: " "the first run"
expect_in out " samples at 48000 Hz (" "the first run"
# A 16-bit mono WAV at 48000 Hz: channels 1 at byte 22, the rate at byte 24.
[ "$(od -An -tu2 -j22 -N2 "$scratch/out.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -tu4 -j24 -N4 "$scratch/out.wav" | tr -d ' ')" = 48000 ] || fail "not 48000 Hz"

before="$(requests)"
velomir 0 say luxtts --prompt "$scratch/p.wav" --transcript "This is my voice." -o "$scratch/again.wav" \
  "Good morning to you."
expect_in err "LuxTTS assets found in cache at $cache" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub"
cmp -s "$scratch/out.wav" "$scratch/again.wav" || fail "the same seed spoke differently"

VELOMIR_LUXTTS_VARIANT=ane velomir 0 say luxtts --prompt "$scratch/p.wav" --transcript "This is my voice." \
  -o "$scratch/ane.wav" "Good morning to you."
expect_in err "Downloading LuxTTS CoreML assets (ane/) from HuggingFace…" "the ane run"
expect_in err "Loaded ane/TextEncoder.mlmodelc" "the ane run"
expect_in err "LuxTTS ready (variant: ane)" "the ane run"
velomir 0 say luxtts --variant gpu --redraws 0 --prompt "$scratch/p.wav" --transcript "This is my voice." \
  -o "$scratch/gpu.wav" "Good morning to you."
expect_in err "LuxTTS ready (variant: gpu)" "--variant gpu"

velomir 1 say luxtts --prompt "$scratch/missing.wav" --transcript "Hi." -o "$scratch/x.wav" "Hello."
velomir 2 say luxtts --variant tpu --prompt "$scratch/p.wav" --transcript "Hi." -o "$scratch/x.wav" "Hello."
expect_in err "--variant is gpu or ane, not 'tpu'" "a bad variant"
velomir 2 say luxtts --transcript "Hi." -o "$scratch/x.wav" "Hello."
expect_in err "say luxtts needs --prompt FILE.wav and --transcript TEXT" "no prompt"
echo "say luxtts: all cases passed"

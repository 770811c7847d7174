#!/bin/sh
# velomir-dev say neutts as a developer runs it: the generated NeuTTS-2E set from quendra-testhub
# into a fresh home (fetched once, then read from the cache), the WAV it writes (24 kHz mono, 480
# samples a code), an unknown speaker and emotion, and a speaker reference the hub does not have.
# Each synthesis runs the prefill and the cache hand-over at their full size, so the script runs
# two.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set neutts
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
cache="$HOME/.cache/velomir/Models/neutts-2e"

velomir 0 say neutts --speaker tarno --emotion happy -o "$scratch/n.wav" "Good morning."
expect_in err "Downloading NeuTTS-2E CoreML assets from HuggingFace…" "the first run"
expect_in err "NeuTTS-2E models ready" "the first run"
grep -qE "Synthesized 1\.20s \(60 codes\): prefill [0-9]+ms, decode [0-9]+\.[0-9]ms/token, codec [0-9]+ms" \
  "$scratch/err" || fail "no timing line in $(cat "$scratch/err")"
expect_in out "neutts: 28800 samples at 24000 Hz" "the summary"
[ "$(od -An -t u2 -j 22 -N 2 "$scratch/n.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -t u4 -j 24 -N 4 "$scratch/n.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"

before="$(requests)"
velomir 0 say neutts --speaker tarno --emotion happy -o "$scratch/again.wav" "Good morning."
cmp -s "$scratch/n.wav" "$scratch/again.wav" || fail "the same seed gave another file"
expect_in err "NeuTTS-2E assets found in cache at $cache" "the cached run"
[ "$(requests)" = "$before" ] || fail "a cached run asked the hub"

velomir 1 say neutts --speaker robot -o "$scratch/x.wav" "a"
expect_in err "Unknown speaker 'robot'. Available: vexa, tarno, lumin, orbek" "robot"
velomir 1 say neutts --emotion Happy -o "$scratch/x.wav" "a"
expect_in err "Unknown emotion 'Happy'. Available: angry, disgusted, fearful, happy, neutral, sad, surprised" "Happy"
velomir 2 say neutts --top-k 0 -o "$scratch/x.wav" "a"

rm "$cache/samples/tarno.json" "$testhub_folder/work/hub/Tessolin/neutts-2e-coreml/samples/tarno.json"
velomir 1 say neutts -o "$scratch/x.wav" "a"
expect_in err "Unexpected response (status 404) while downloading neutts samples/tarno.json" "a missing sample"

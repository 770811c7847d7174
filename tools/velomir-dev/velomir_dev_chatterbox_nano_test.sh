#!/bin/sh
# velomir-dev say chatterbox-nano as a developer runs it: the generated Chatterbox Nano set from
# quendra-testhub into a fresh home, first at the standard capacity (the WAV it writes: 24 kHz
# mono, 960 samples a speech token, the first frame silent), then at the extended one over that
# cache (the extended bundles fetched, the auxiliary files not again), and a capacity it does not
# know. Each synthesis runs the prefill at its full size, so the script runs two.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set chatterbox-nano
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
expect_in() {  # expect_in FILE TEXT WHAT (a fixed text)
  grep -qF -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}
requests() { grep -c "^GET " "$testhub_folder/requests" || true; }
samples() { od -An -v -t d2 -j 44 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }

velomir 0 say chatterbox-nano -o "$scratch/standard.wav" "Hello world"
expect_in err "Downloading Chatterbox Nano CoreML assets from HuggingFace…" "the first run"
expect_in err "Chatterbox Nano models ready (standard capacity)" "the first run"
# "Hello world." is seven text tokens: fourteen speech tokens and three silence tokens.
expect_in err "Synthesized 0.68s (17 tokens): prefill " "the timing line"
expect_in out "chatterbox-nano: 16320 samples at 24000 Hz" "the summary"
[ "$(od -An -t u2 -j 22 -N 2 "$scratch/standard.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -t u4 -j 24 -N 4 "$scratch/standard.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
samples "$scratch/standard.wav" | head -n 480 | grep -qv '^0$' && fail "the first 480 samples are not silent"
[ "$(samples "$scratch/standard.wav" | sed -n 960p)" -gt 0 ] || fail "the fade ends silent"
grep -q "FlowMean-N1000" "$testhub_folder/requests" && fail "the standard run fetched an extended bundle"

velomir 0 say chatterbox-nano --capacity extended -o "$scratch/c.wav" "Hello world"
expect_in err "Downloading Chatterbox Nano CoreML assets from HuggingFace…" "the extended run"
expect_in err "Chatterbox Nano models ready (extended capacity)" "the extended run"
[ "$(od -An -t u4 -j 24 -N 4 "$scratch/c.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
grep -q "FlowMean-N1000-fp16.mlmodelc" "$testhub_folder/requests" || fail "no extended flow bundle fetched"
[ "$(grep -c "resolve/main/tokenizer/merges.txt" "$testhub_folder/requests")" = 1 ] ||
  fail "the auxiliary files were fetched again"
# The same seed and tokens draw the same noise whatever the bucket: the same file.
cmp -s "$scratch/standard.wav" "$scratch/c.wav" || fail "the capacities spoke differently"

before="$(requests)"
velomir 0 say chatterbox-nano --capacity extended -o "$scratch/again.wav" "Hello world"
expect_in err "Chatterbox Nano assets found in cache at $HOME/.cache/velomir/Models/chatterbox-nano" "the cached run"
[ "$(requests)" = "$before" ] || fail "a cached run asked the hub"

velomir 2 say chatterbox-nano --capacity Extended -o "$scratch/x.wav" "a"
expect_in err "--capacity must be standard or extended, not 'Extended'" "a wrong capacity"

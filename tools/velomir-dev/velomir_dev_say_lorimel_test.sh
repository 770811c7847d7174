#!/bin/sh
# velomir-dev say lorimel as a developer runs it: the generated Lorimel set from quendra-testhub
# into a fresh home (fetched once, then found in the cache), the WAV it writes (24 kHz mono, two
# frames of 600 samples a token), GPU compute units refused before any folder or request, the
# fix-ups of --phonemize that --phonemes leaves out, and bad options.
set -eu
driver="$1"
hub_program="$2"
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set lorimel
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
expect_in() {  # expect_in FILE TEXT WHAT (a fixed text)
  grep -qF -- "$2" "$scratch/$1" || fail "$3: no '$2' in $(cat "$scratch/$1")"
}
requests() { grep -c "^GET " "$testhub_folder/requests" || true; }
cache="$HOME/.cache/velomir/Models/lorimel-8m-coreml"

# GPU placement first, in the fresh home: refused before the cache folder is made or the hub asked.
for units in cpuAndGPU all; do
  velomir 1 say lorimel --compute-units "$units" -o "$scratch/x.wav" "Hello"
  expect_in err "Lorimel does not support compute units $units: the LSTMs abort on the GPU. Use .cpuOnly or .cpuAndNeuralEngine." "$units"
done
[ ! -e "$HOME/.cache" ] || fail "a refused run made $HOME/.cache"
[ "$(requests)" = 0 ] || fail "a refused run asked the hub"

velomir 0 say lorimel --variant int8 -o "$scratch/l.wav" "A. B? x"
expect_in err "Downloading Lorimel int8 CoreML models from HuggingFace…" "the first run"
expect_in err "Lorimel int8 loaded from $cache/int8 (cpuAndNeuralEngine)" "the first run"
expect_in out "lorimel: " "the first run"
expect_in out " samples at 24000 Hz (" "the first run"
[ "$(od -An -tu2 -j22 -N2 "$scratch/l.wav" | tr -d ' ')" = 1 ] || fail "not mono"
[ "$(od -An -tu4 -j24 -N4 "$scratch/l.wav" | tr -d ' ')" = 24000 ] || fail "not 24000 Hz"
[ ! -e "$cache/fp32" ] || fail "the int8 run fetched fp32"

before="$(requests)"
velomir 0 say lorimel --compute-units cpuOnly -o "$scratch/again.wav" "A. B? x"
expect_in err "Lorimel int8 loaded from $cache/int8 (cpuOnly)" "the cached run"
[ "$(requests)" = "$before" ] || fail "the cached run asked the hub"
cmp -s "$scratch/l.wav" "$scratch/again.wav" || fail "the same text and seed spoke differently"
velomir 0 say lorimel --seed 8 -o "$scratch/seeded.wav" "A. B? x"
! cmp -s "$scratch/l.wav" "$scratch/seeded.wav" || fail "another seed spoke the same"

# The lexicon's flap and glottal stop: fixed up from text, kept as given with --phonemes.
check "bˈɛTɚ bˈʌtn" say lorimel --phonemize "better button"
velomir 0 say lorimel -o "$scratch/text.wav" "better"
velomir 0 say lorimel --phonemes -o "$scratch/fixed.wav" "bˈɛTɚ"
velomir 0 say lorimel --phonemes -o "$scratch/flap.wav" "bˈɛɾɚ"
# "bˈɛTɚ" is 5 phonemes: 7 tokens of 1200 samples.
expect_in out "lorimel: 8400 samples at 24000 Hz (0.35 s) -> $scratch/flap.wav" "--phonemes"
cmp -s "$scratch/text.wav" "$scratch/fixed.wav" || fail "the text was not spoken as its fixed-up phonemes"
! cmp -s "$scratch/fixed.wav" "$scratch/flap.wav" || fail "--phonemes fixed up the flap"

velomir 0 say lorimel --variant fp32 --speed 2 -o "$scratch/fp32.wav" "Hello"
expect_in err "Lorimel fp32 loaded from $cache/fp32 (cpuAndNeuralEngine)" "fp32"
velomir 1 say lorimel --phonemes -o "$scratch/x.wav" "☃☃"
expect_in err "Lorimel input processing failed: no speakable phonemes in input" "no known phoneme"
velomir 2 say lorimel --variant int4 -o "$scratch/x.wav" "Hello"
expect_in err "--variant is int8 or fp32, not 'int4'" "int4"
velomir 2 say lorimel --compute-units gpu -o "$scratch/x.wav" "Hello"
expect_in err "--compute-units is cpuOnly, cpuAndGPU, all or cpuAndNeuralEngine, not 'gpu'" "gpu"
echo "say lorimel: all cases passed"

#!/bin/sh
# velomir-dev's canary group as a developer runs it: the generated Canary set from quendra-testhub
# into a fresh models folder (fetched once per precision, then read from the cache), the scripted
# recording in one window and in two, then the unusual and broken sets loaded from their folders.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set canary
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

words="Hello world again"
for id in $(seq 10 39); do words="$words w$id"; done
velomir 0 write-recording canary "$scratch/clip.wav"
velomir 0 write-recording canary "$scratch/short.wav" --seconds 15
models="$XDG_DATA_HOME/Velomir/Models/canary-1b-v2"

# The first run fetches the 4-bit build, the second reads the cache.
velomir 0 canary "$scratch/clip.wav"
expect_in err "Downloading Canary models (int4) from HuggingFace..." "the first run"
expect_in err "Successfully downloaded Canary models" "the first run"
expect_in err "Loaded Canary (encoder/decoder: int4)" "the first run"
[ "$(cat "$scratch/out")" = "$words." ] || fail "the scripted clip: $(cat "$scratch/out")"
before="$(requests)"
velomir 0 canary "$scratch/clip.wav"
expect_in err "Canary models already present at: $models" "the second run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"

# One window hears the words up to 15 s only.
velomir 0 canary "$scratch/short.wav" --precision fp16
case "$(cat "$scratch/out")" in
  "Hello world again w10 "*" w31 w32") ;;
  *) fail "one window: $(cat "$scratch/out")" ;;
esac

# The 8-bit build alone in the cache: int8 runs on the CPU, int4 fetches its own files again.
rm -rf "$models"
velomir 0 canary "$scratch/clip.wav" --precision int8
expect_in err "Loaded DecoderInt8.mlmodelc for compute units cpuOnly" "int8 decoder"
expect_in err "Loaded EncoderInt8.mlmodelc for compute units cpuOnly" "int8 encoder"
expect_in err "Loaded Projection.mlmodelc for compute units cpuAndNeuralEngine" "int8 projection"
expect_in err "Loaded Preprocessor.mlmodelc for compute units cpuOnly" "int8 preprocessor"
[ ! -e "$models/DecoderInt4.mlmodelc" ] || fail "int8 fetched the 4-bit decoder"
velomir 0 canary "$scratch/clip.wav" --precision int4
expect_in err "Downloading Canary models (int4) from HuggingFace..." "int4 after int8"
velomir 2 canary "$scratch/clip.wav" --precision int3
expect_in err "unknown precision 'int3'" "an unknown precision"

# Sets from folders as they stand.
velomir 0 write-bundles canary-variants "$scratch/hub"
variants="$scratch/hub/Tessolin/canary-1b-v2-coreml"
velomir 0 canary "$scratch/clip.wav" --models "$variants/half"
[ "$(cat "$scratch/out")" = "$words." ] || fail "fp16 outputs: $(cat "$scratch/out")"
velomir 0 canary "$scratch/clip.wav" --models "$variants/undeclared-ids"
[ "$(cat "$scratch/out")" = "$words." ] || fail "no input_ids declared: $(cat "$scratch/out")"
velomir 0 canary "$scratch/clip.wav" --models "$variants/package-projection"
[ "$(cat "$scratch/out")" = "$words." ] || fail "a projection package: $(cat "$scratch/out")"
[ ! -e "$variants/package-projection/Projection.mlmodelc" ] || fail "the compiled projection was kept beside its package"
velomir 1 canary "$scratch/clip.wav" --models "$variants/no-decoder-output"
expect_in err "ASR processing failed: Canary decoder produced no \`decoder\`" "no decoder output"
velomir 1 canary "$scratch/clip.wav" --models "$variants/no-decoder-int4"
expect_in err "ASR processing failed: Canary model not found: DecoderInt4" "no 4-bit decoder"
expect_in err "Loaded EncoderInt4.mlmodelc for compute units" "the encoder before the missing decoder"

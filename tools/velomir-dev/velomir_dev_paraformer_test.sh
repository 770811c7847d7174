#!/bin/sh
# velomir-dev's paraformer group as a developer runs it: the generated Paraformer set from
# quendra-testhub into a fresh models folder (fetched once, then read from the cache), the
# scripted recording as text and as segments, a clip past 512 frames, then the unusual and
# broken sets loaded from their folders.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set paraformer
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

text="你好世界he@@ llo world"
velomir 0 write-recording paraformer "$scratch/clip.wav"
velomir 0 write-recording paraformer "$scratch/long.wav" --seconds 36
models="$XDG_DATA_HOME/Velomir/Models/paraformer-large-zh"

# The first run fetches the set, the second reads the cache.
velomir 0 paraformer "$scratch/clip.wav"
expect_in err "Loaded Paraformer (encoder/decoder: fp16, vocab: 24)" "the first run"
[ "$(cat "$scratch/out")" = "$text" ] || fail "the scripted clip: $(cat "$scratch/out")"
[ -e "$models/vocab.json" ] || fail "no vocabulary fetched into $models"
before="$(requests)"
velomir 0 paraformer "$scratch/clip.wav" --precision int8 --timestamps
expect_in err "Loaded Paraformer (encoder/decoder: int8, vocab: 24)" "the int8 run"
[ "$(requests)" = "$before" ] || fail "the second run asked the hub: $(cat "$testhub_folder/requests")"
printf '0.11\t0.18\t你\n0.41\t0.48\t好\n0.71\t0.78\t世\n1.01\t1.08\t界\n1.31\t1.68\thello\n1.91\t1.98\tworld\n' \
  > "$scratch/segments"
cmp -s "$scratch/out" "$scratch/segments" || fail "the segments: $(cat "$scratch/out")"

# Past 512 frames the rest is cut with a warning; what was heard before is still there.
velomir 0 paraformer "$scratch/long.wav"
expect_in err "audio too long (600 frames); truncating to 512" "a 36 s clip"
[ "$(cat "$scratch/out")" = "$text" ] || fail "the long clip: $(cat "$scratch/out")"
velomir 2 paraformer "$scratch/clip.wav" --precision FP16
expect_in err "unknown precision 'FP16'" "an upper-case precision"

# Sets from folders as they stand.
velomir 0 write-bundles paraformer-variants "$scratch/hub"
variants="$scratch/hub/Tessolin/paraformer-large-zh-coreml"
for set in object-vocabulary half-enc-out; do
  velomir 0 paraformer "$scratch/clip.wav" --models "$variants/$set"
  [ "$(cat "$scratch/out")" = "$text" ] || fail "$set: $(cat "$scratch/out")"
done
velomir 1 paraformer "$scratch/clip.wav" --models "$variants/no-features"
expect_in err "ASR processing failed: Paraformer preprocessor produced no \`features\`" "no features"
velomir 1 paraformer "$scratch/clip.wav" --models "$variants/no-enc_out"
expect_in err "ASR processing failed: Paraformer encoder produced no \`enc_out\`" "no enc_out"
velomir 1 paraformer "$scratch/clip.wav" --models "$variants/no-alphas"
expect_in err "ASR processing failed: Paraformer CifAlphas produced no \`alphas\`" "no alphas"
velomir 1 paraformer "$scratch/clip.wav" --models "$variants/no-logits" --timestamps
expect_in err "ASR processing failed: Paraformer decoder produced no \`logits\`" "no logits"
velomir 1 paraformer "$scratch/clip.wav" --models "$variants/no-encoder-int8" --precision int8
expect_in err "ASR processing failed: Paraformer model not found: ParaformerEncoder_int8" "no 8-bit encoder"

#!/bin/sh
# velomir-dev's cohere group as a developer runs it, over the generated Cohere set written into a
# folder of the test's own (the recognizer reads the folders it is given; no hub): the scripted
# recording with both decoders and both cache types, in one window and in three, the step budget,
# the refusals of short audio and of broken models and vocabularies.
set -eu
driver="$1"
# A build of only some programs (the sanitizer build) leaves it unbuilt: skipped, not failed.
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
. "$(dirname "$0")/driver_test_session.sh"

velomir 0 write-bundles cohere "$scratch/hub"
set16="$(cat "$scratch/out")"
set32="$set16/fp32"
velomir 0 write-recording cohere "$scratch/short.wav" --seconds 20
velomir 0 write-recording cohere "$scratch/long.wav"
velomir 0 write-recording cohere "$scratch/tiny.wav" --seconds 0.005
cohere() {  # cohere STATUS SET AUDIO [OPTION]...
  status="$1" set="$2" audio="$3"
  shift 3
  velomir "$status" cohere "$audio" --encoder "$set" --decoder "$set" --vocab "$set16" "$@"
}

# One window: the words up to 20 s with either decoder and either cache type.
for set in "$set16" "$set32"; do
  for variant in v2 v1; do
    cohere 0 "$set" "$scratch/short.wav" --variant "$variant" --lang en
    expect_in out 'text "Helloé again"' "$variant $set"
    expect_in out "tokens 20 21 22 23 24" "$variant $set"
    expect_in out "steps 15" "$variant $set"
    awk '/^seconds/ { if ($3 + $5 > $7) exit 1 }' "$scratch/out" || fail "times: $(cat "$scratch/out")"
  done
done
expect_in err "Loaded vocabulary with 64 tokens" "the vocabulary"

# 70 s: three windows, every word once.
cohere 0 "$set32" "$scratch/long.wav" --lang de
expect_in out "tokens 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41" "the long clip"
expect_in out 'text "Helloé again w25 w26' "the long clip"

# The step budget: the prompt's ten steps give one token; 200 stop at the end token.
cohere 0 "$set32" "$scratch/short.wav" --max-new-tokens 0
expect_in out "tokens 20" "no new tokens"
expect_in out "steps 10" "no new tokens"
cohere 2 "$set32" "$scratch/short.wav" --max-new-tokens -11
cohere 2 "$set32" "$scratch/short.wav" --lang xx
expect_in err "unknown language 'xx'" "an unknown language"

# Refusals.
cohere 1 "$set32" "$scratch/tiny.wav"
expect_in err "Invalid input: Audio too short to extract mel features" "80 samples"
mkdir "$scratch/v2only"
cp -r "$set16/cohere_encoder.mlmodelc" "$set16/cohere_decoder_cache_external_v2.mlmodelc" "$scratch/v2only/"
cohere 1 "$scratch/v2only" "$scratch/short.wav" --variant v1
expect_in err "Model not found: Decoder not found at $scratch/v2only/cohere_decoder_cache_external.mlmodelc (variant: v1)." "v1 missing"
velomir 1 cohere "$scratch/short.wav" --encoder "$set16" --decoder "$set16/no-k-cache-0" --vocab "$scratch"
expect_in err "Decoding failed: Decoder at $set16/no-k-cache-0/cohere_decoder_cache_external_v2.mlmodelc is not cache-external (missing k_cache_0)." "internal caches"
cohere 1 "$set16/no-logits" "$scratch/short.wav"
expect_in err "Decoding failed: Decoder output missing 'logits'" "no logits"
echo '["not", "an", "object"]' > "$scratch/vocab.json"
velomir 1 cohere "$scratch/short.wav" --encoder "$set32" --decoder "$set32" --vocab "$scratch"
expect_in err "Model not found: Invalid vocab.json format" "an array"
echo '{}' > "$scratch/vocab.json"
velomir 0 cohere "$scratch/short.wav" --encoder "$set32" --decoder "$set32" --vocab "$scratch"
expect_in err "Loaded vocabulary with 0 tokens" "an empty vocabulary"
expect_in out 'text ""' "an empty vocabulary"

#!/bin/sh
# velomir-dev's nemotron-config and nemotron-decode over the metadata.json forms and the small
# multilingual vocabulary beside the Nemotron sources: what a recognizer would read from them.
set -eu
driver="$1"
data="$2"
# A build of only some programs (the sanitizer build) leaves the driver unbuilt: skipped.
if [ ! -x "$driver" ]; then exit 77; fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
meta="$data/metadata"

. "$(dirname "$0")/driver_test_session.sh"
# expect FILE TEXT...: FILE holds exactly these lines.
expect() {
  file="$1"
  shift
  printf '%s\n' "$@" > "$scratch/expected"
  cmp -s "$scratch/expected" "$scratch/$file" || fail "expected $(cat "$scratch/expected"), got $(cat "$scratch/$file")"
}
line() {  # line PATTERN: the output has a line that is exactly PATTERN
  grep -qxF -- "$1" "$scratch/out" || fail "no line '$1' in $(cat "$scratch/out")"
}

# An empty object reads as the 1120 ms model; no file is the built-in 2240 ms one.
velomir 0 nemotron-config "$meta/empty.json"
expect out "sampleRate 16000" "melFeatures 128" "chunkMelFrames 112" "chunkMs 1120" "preEncodeCache 9" \
  "totalMelFrames 121" "vocabSize 1024" "blankIdx 1024" "encoderDim 1024" "decoderHidden 640" "decoderLayers 2" \
  "cacheChannelShape [1, 24, 70, 1024]" "cacheTimeShape [1, 24, 1024, 8]" "chunkSamples 17920"
velomir 0 nemotron-config
line "chunkMelFrames 224"; line "chunkMs 2240"; line "totalMelFrames 233"
# The multilingual configuration of an empty object is its default exactly.
velomir 0 nemotron-config --multilingual
cp "$scratch/out" "$scratch/default"
velomir 0 nemotron-config --multilingual "$meta/empty.json"
cmp -s "$scratch/default" "$scratch/out" || fail "the multilingual {} differs from the default"
line 'promptDictionary {"auto": 101}'; line "langTagTokenIds []"; line "vocabSize 13087"; line "blankIdx 13087"

velomir 0 nemotron-config --multilingual "$meta/chunk-56.json"
line "chunkMs 560"; line "totalMelFrames 65"
velomir 0 nemotron-config --multilingual "$meta/chunk-56-cache-20.json"
line "totalMelFrames 65"; line "preEncodeCache 20"
velomir 0 nemotron-config --multilingual "$meta/vocab-4096.json"
line "blankIdx 4096"
velomir 0 nemotron-config --multilingual "$meta/vocab-4096-blank-0.json"
line "blankIdx 0"
velomir 0 nemotron-config --multilingual "$meta/sample-rate-string.json"
line "sampleRate 16000"; line "melFeatures 80"
velomir 1 nemotron-config "$meta/top-level-array.json"
expect err "velomir-dev: ASR processing failed: Invalid metadata.json format"
velomir 1 nemotron-config --multilingual "$meta/top-level-array.json"
expect err "velomir-dev: ASR processing failed: Invalid multilingual metadata.json format"
velomir 1 nemotron-config "$meta/huge-cache.json"
line "cacheChannelShape [1, 24, 70, 1000000000000]"
grep -q "Invalid metadata.json value: cache_channel_shape = \[1, 24, 70, 1000000000000\]" "$scratch/err" ||
  fail "a huge cache passed: $(cat "$scratch/err")"
velomir 1 nemotron-config "$meta/missing.json"

for case in "en_us 5" "EN-GB 7" "en-US 5" " 101" "xx 101"; do
  velomir 0 nemotron-config --lang "${case% *}" "$meta/prompts.json"
  line "promptId ${case##* }"
done

# Token ids: 0 ▁Hello, 1 ▁, 2 ▁world, 4 <en>, 5 <zh>, 6 <fr>, 8 a tab, 9 a line break; the tags
# (prompts.json) 4 to 7 and 99, which has no piece.
decode() {
  velomir 0 nemotron-decode "$data/tokenizer.json" --metadata "$meta/prompts.json" "$@"
}
decode
expect out 'text ""' "no language"
decode 0 1 2
expect out 'text "Hello world"' "no language"
decode 5 0 4 2
expect out 'text "Hello world"' 'language "zh"'
decode 4 5
expect out 'text ""' 'language "en"'
decode 99 6 0
expect out 'text "Hello"' 'language "fr"'
decode 0 8
expect out 'text "Hello"' "no language"
decode 0 9
expect out 'text "Hello\n"' "no language"
velomir 2 nemotron-decode "$data/tokenizer.json" 0 x1
grep -q "'x1'" "$scratch/err" || fail "a bad id was not named: $(cat "$scratch/err")"

# A scripted token recording refuses a cell past its end, however far: 2^64 / 1280 cells would
# wrap the sample count around to a small one.
velomir 0 write-recording ml-nemotron 8@2,0@21 --seconds 1.76 "$scratch/tokens.wav"
velomir 2 write-recording ml-nemotron 0@22 --seconds 1.76 "$scratch/tokens.wav"
velomir 2 write-recording ml-nemotron 0@14411518807585588 --seconds 1.76 "$scratch/tokens.wav"
grep -qF "cell 14411518807585588 lies beyond the recording's end" "$scratch/err" || fail "no refusal: $(cat "$scratch/err")"
echo "nemotron-config and nemotron-decode: all cases hold"

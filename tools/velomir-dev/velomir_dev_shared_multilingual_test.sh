#!/bin/sh
# velomir-dev's ml-nemotron preload and variant over the multilingual Nemotron folders
# quendra-testhub serves (the generated nemotron-multilingual set): what a shared preload loads,
# logs and refuses, two streams decoding at once on one set, and the variant a language needs,
# fetched without its packages, taken from the cache, refused offline and its tokenizer repaired.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set nemotron-multilingual
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
unset VELOMIR_ENCODER_CU VELOMIR_JOINT_BATCHED_CU VELOMIR_ENABLE_SMART_SPECULATIVE VELOMIR_DISABLE_TRIPLE_STAGE
served="$(find "$testhub_folder/work" -type d -path '*/multilingual/1120ms')"
latin="$(find "$testhub_folder/work" -type d -path '*/latin/1120ms')"
[ -d "$served" ] && [ -d "$latin" ] || fail "the hub serves no multilingual/1120ms and latin/1120ms"
. "$(dirname "$0")/ml_nemotron_test_session.sh"

# Preload outcomes.
folder decoder-only encoder decoder
velomir 1 ml-nemotron preload "$scratch/decoder-only"
failed "ASR processing failed: No decode path in $scratch/decoder-only: provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + joint.mlmodelc."
folder b3-batched encoder decoder_joint_noencproj joint_noencproj_batched
velomir 1 ml-nemotron preload "$scratch/b3-batched"
failed "ASR processing failed: Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing — K=4 needs both. Either add them or remove the smart-spec asset."
logged INFO "Loaded shared joint_noencproj_batched.mlmodelc"
folder b1 encoder decoder_joint
VELOMIR_JOINT_BATCHED_CU=bogus VELOMIR_ENCODER_CU=CPU velomir 0 ml-nemotron preload "$scratch/b1"
logged INFO "Preloading shared Nemotron multilingual models from $scratch/b1..."
logged INFO "Loaded multilingual config: 1120ms chunks, vocab=12, 128 prompts"
logged INFO "Loaded shared decoder_joint.mlmodelc"
logged INFO "Lean B1 ship: bare decoder/joint omitted; using fused decode path only."
logged WARN "Unknown value for VELOMIR_JOINT_BATCHED_CU: BOGUS; ignoring"
logged INFO "Shared models preload complete — ready for N consumers"
silent "VELOMIR_ENCODER_CU"
silent "Encoder has MLState"
printed "model encoder"
printed "model decoder_joint"
printed "stateful-encoder no"
rm "$scratch/b1/metadata.json"
velomir 1 ml-nemotron preload "$scratch/b1"
failed "ASR processing failed: metadata.json not found at $scratch/b1/metadata.json."
folder no-encoder decoder_joint
velomir 1 ml-nemotron preload "$scratch/no-encoder"
failed "ASR processing failed: Neither encoder.mlmodelc nor encoder.mlpackage found in $scratch/no-encoder"
velomir 0 ml-nemotron preload "$latin"
logged INFO "Encoder has MLState — per-stream state will be allocated on consumer init"
printed "stateful-encoder yes"

# Two streams on one set, each on its own thread, hear what each hears alone.
recording words.wav 8@2,0@5,1@17
recording zh.wav 9@3,11@6,3@20
for path in "$served" "$latin"; do
  velomir 0 ml-nemotron stream "$path" "$scratch/zh.wav"
  alone="$(sed -n 's/^final //p' "$scratch/out")"
  [ -n "$alone" ] && [ "$alone" != '"Hello world"' ] || fail "the second recording decodes as $alone"
  velomir 0 ml-nemotron preload "$path" "$scratch/words.wav" "$scratch/zh.wav"
  printed "stream 0 batch 4 prompt 101 shared-encoder yes shared-tokenizer yes"
  printed 'stream 0 final "Hello world"'
  printed "stream 1 final $alone"
  [ "$(grep -cF 'Nemotron multilingual manager initialized from shared models (1120ms chunks).' "$scratch/err")" = 2 ] ||
    fail "not two recognizers: $(cat "$scratch/err")"
done

# The variant: compiled bundles only, although the hub also serves a package.
"$driver" model write-package "$latin/encoder.mlmodelc" "$latin/encoder.mlpackage" > /dev/null
root="$scratch/models"
variant="$root/nemotron-multilingual/latin/1120ms"
velomir 1 ml-nemotron variant --lang EN --chunk 1120 --root "$root" --offline
failed "Velomir offline mode: download(nemotron-multilingual/latin/1120ms) blocked"
[ ! -e "$root" ] || fail "an offline download wrote $(find "$root")"
velomir 0 ml-nemotron variant --lang EN --chunk 1120 --root "$root"
printed "variant latin"
printed "folder $variant"
logged INFO "Downloading multilingual variant latin/1120ms (.mlmodelc only)..."
[ -f "$variant/metadata.json" ] && [ -f "$variant/tokenizer.json" ] && [ -d "$variant/encoder.mlmodelc" ] ||
  fail "the variant lacks files: $(find "$root")"
[ ! -e "$variant/encoder.mlpackage" ] || fail "the package was fetched"
! grep -qF "encoder.mlpackage" "$testhub_folder/requests" || fail "the package was asked for: $(grep -F encoder.mlpackage "$testhub_folder/requests")"
requests="$(wc -l < "$testhub_folder/requests")"
velomir 0 ml-nemotron variant --lang english --chunk 1120 --root "$root"
logged INFO "Using cached multilingual variant at $variant"
[ "$(wc -l < "$testhub_folder/requests")" = "$requests" ] || fail "a cached variant asked the hub"
velomir 0 ml-nemotron variant --lang ko --chunk 1120 --root "$root"
printed "variant multilingual"
printed "folder $root/nemotron-multilingual/multilingual/1120ms"

# A duplicate blank is fetched again; with the hub down the cached copy stays.
sound="$(cat "$variant/tokenizer.json")"
printf '{"0": "\\u2581Hello", "11": "<blank>", "12": "<blank>"}' > "$variant/tokenizer.json"
defective="$(cat "$variant/tokenizer.json")"
REGISTRY_URL=http://127.0.0.1:9 velomir 0 ml-nemotron variant --lang en --chunk 1120 --root "$root"
logged WARN "Cached tokenizer.json at $variant/tokenizer.json has a corrupt duplicate '<blank>' entry — re-downloading the fixed file"
grep -qE -- '\[WARN\] \[Velomir.NemotronMultilingualStreaming\] Could not re-download tokenizer.json \(.+\); keeping the cached copy$' "$scratch/err" ||
  fail "no failed repair in $(cat "$scratch/err")"
[ "$(cat "$variant/tokenizer.json")" = "$defective" ] || fail "the cached copy was not put back"
[ ! -e "$variant/tokenizer.json.corrupt" ] || fail "the set-aside copy was left"
echo stale > "$variant/tokenizer.json.corrupt"
velomir 0 ml-nemotron variant --lang en --chunk 1120 --root "$root"
logged INFO "Repaired tokenizer.json for latin/1120ms"
[ "$(cat "$variant/tokenizer.json")" = "$sound" ] || fail "the tokenizer was not fetched again"
[ ! -e "$variant/tokenizer.json.corrupt" ] || fail "the set-aside copy was left"

# Download and preload in one call: a set whose recognizer hears the recording.
velomir 0 ml-nemotron variant --lang en --chunk 1120 --root "$root" --preload "$scratch/words.wav"
logged INFO "Shared models preload complete — ready for N consumers"
printed 'stream 0 final "Hello world"'

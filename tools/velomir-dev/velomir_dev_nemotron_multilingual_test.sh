#!/bin/sh
# velomir-dev's ml-nemotron group over the multilingual Nemotron folders quendra-testhub serves
# (the generated nemotron-multilingual set): what loading finds and says for the full folder, for
# folders missing files, under the compute-unit and smart-speculative variables, for packages compiled on
# first use, the language with its forced prefix, and custom vocabulary terms.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set nemotron-multilingual
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
unset VELOMIR_ENCODER_CU VELOMIR_DECODER_CU VELOMIR_JOINT_CU VELOMIR_DECODERJOINT_CU VELOMIR_JOINT_BATCHED_CU \
  VELOMIR_ENABLE_SMART_SPECULATIVE
served="$(find "$testhub_folder/work" -type d -path '*/multilingual/1120ms')"
latin="$(find "$testhub_folder/work" -type d -path '*/latin/1120ms')"
[ -d "$served" ] && [ -d "$latin" ] || fail "the hub serves no multilingual/1120ms and latin/1120ms"
. "$(dirname "$0")/ml_nemotron_test_session.sh"

# The full folder: B2 first (no B3 or B1 line), the batched joint with K = 4, the warm-up.
velomir 0 ml-nemotron load "$served"
logged INFO "Loading Nemotron multilingual CoreML models from $served..."
logged INFO "Loaded multilingual config: 1120ms chunks, vocab=12, 128 prompts, default=101"
logged INFO "Loaded decoder_joint_argmax — using triple-fusion inner-loop path"
silent "B3+B1 inner-loop path"
silent "merged inner-loop path"
logged INFO "Smart-spec K = 4 (from joint_noencproj_batched encoder_proj input shape)"
logged INFO "Smart-spec: enabled (default-on; assets present; K=4)"
logged INFO "Model warm-up complete"
logged INFO "Nemotron multilingual models loaded successfully (1120ms chunks)."
logged INFO "Prompt id set to 101 for language auto"
silent "Loaded stateful encoder"
printed "stateful-encoder no"
printed "batch 4"
printed "prompt 101"
printed "no language"
velomir 0 ml-nemotron load "$latin"
logged INFO "Loaded stateful encoder (MLState cache) — using ANE-resident cache path"
printed "stateful-encoder yes"

# Metadata, encoder and tokenizer only: the speculative path's assets are missing.
folder lean encoder
velomir 0 ml-nemotron load "$copy"
logged INFO "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop"
VELOMIR_ENABLE_SMART_SPECULATIVE=1 velomir 0 ml-nemotron load "$copy"
logged WARN "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop"
VELOMIR_ENABLE_SMART_SPECULATIVE=No velomir 0 ml-nemotron load "$served"
logged INFO "Smart-spec: explicitly disabled via VELOMIR_ENABLE_SMART_SPECULATIVE=No"
# A batched joint without the bare joint is refused.
folder no-joint encoder decoder decoder_joint_argmax joint_noencproj_batched
velomir 1 ml-nemotron load "$copy"
expect_err="velomir-dev: ASR processing failed: Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing — K=4 needs both. Either add them or remove the smart-spec asset."
grep -qxF -- "$expect_err" "$scratch/err" || fail "no rule-b error in $(cat "$scratch/err")"

# Missing files end the load.
mkdir "$scratch/empty"
velomir 1 ml-nemotron load "$scratch/empty"
grep -qxF "velomir-dev: ASR processing failed: metadata.json not found at $scratch/empty/metadata.json. The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids." "$scratch/err" ||
  fail "no metadata error: $(cat "$scratch/err")"
folder no-encoder decoder joint
velomir 1 ml-nemotron load "$copy"
grep -qxF "velomir-dev: ASR processing failed: Could not find encoder.mlmodelc or encoder.mlpackage in $copy" "$scratch/err" ||
  fail "no encoder error: $(cat "$scratch/err")"

# Compute units: an accepted value replaces the base (no low-precision accumulation), others are ignored.
VELOMIR_ENCODER_CU=cpu_and_gpu velomir 0 ml-nemotron load "$served"
logged INFO "VELOMIR_ENCODER_CU=CPU_AND_GPU → MLComputeUnits.1"
printed "model encoder cpuAndGPU"
printed "model decoder cpuAndNeuralEngine low-precision-gpu"
VELOMIR_ENCODER_CU=GPU velomir 0 ml-nemotron load "$served"
logged WARN "Unknown value for VELOMIR_ENCODER_CU: GPU; ignoring"
printed "model encoder cpuAndNeuralEngine low-precision-gpu"
folder merged encoder decoder_joint
VELOMIR_DECODERJOINT_CU=CPU velomir 0 ml-nemotron load "$copy"
silent "VELOMIR_DECODERJOINT_CU"
logged INFO "Loaded decoder_joint — using merged inner-loop path"

# A package alone is compiled once and kept beside it; the second load compiles nothing.
folder package
"$driver" model write-package "$served/encoder.mlmodelc" "$copy/encoder.mlpackage" > /dev/null
velomir 0 ml-nemotron load "$copy"
logged INFO "Compiling encoder.mlpackage to .mlmodelc (first run only)..."
[ -f "$copy/encoder.mlmodelc/coremldata.bin" ] || fail "no encoder.mlmodelc kept beside the package"
velomir 0 ml-nemotron load "$copy"
silent "Compiling"
# A package that does not read names its file and leaves no compiled folder.
folder broken
"$driver" model write-package "$served/encoder.mlmodelc" "$copy/encoder.mlpackage" > /dev/null
printf '{' > "$copy/encoder.mlpackage/Manifest.json"
velomir 1 ml-nemotron load "$copy"
grep -qF "encoder.mlpackage" "$scratch/err" || fail "the package error names no file: $(cat "$scratch/err")"
[ ! -e "$copy/encoder.mlmodelc" ] || fail "a broken package left a compiled folder"
# A read-only folder compiles to the temporary folder (a user who writes anywhere cannot show it).
folder read-only
"$driver" model write-package "$served/encoder.mlmodelc" "$copy/encoder.mlpackage" > /dev/null
chmod a-w "$copy"
if [ ! -w "$copy" ]; then
  velomir 0 ml-nemotron load "$copy"
  logged WARN "Could not cache compiled model next to .mlpackage ("
  grep -qF "); using temp path." "$scratch/err" || fail "no temp path warning: $(cat "$scratch/err")"
fi
chmod u+w "$copy"

# The language and its forced prefix: switched on before loading it seeds nothing, after it the tag.
velomir 0 ml-nemotron load "$served" --forced-prefix --lang en
logged INFO "Forced prefix enabled"
logged INFO "Prompt id set to 1 for language en"
logged INFO "Forced prefix: seeded decoder with lang-tag token id 8 for en"
[ "$(grep -c 'Forced prefix: seeded' "$scratch/err")" = 1 ] || fail "seeded more than once: $(cat "$scratch/err")"
printed 'language "en"'
printed "last-token 8"
velomir 0 ml-nemotron load "$served" --forced-prefix --lang xx
logged INFO "Forced prefix: no lang-tag token for xx; skipping seed"
printed "prompt 101"
printed "last-token 12"
printed "no language"

# Custom vocabulary terms: the bias's first tokens, its guards, and a logits-producing decoder for it.
printf '%s' '{"terms": [{"text": "Torvik"}]}' > "$scratch/torvik.json"
printf '%s' '{"terms": [{"text": "Torvik", "weight": 10}, {"text": "New York", "weight": 6}]}' > "$scratch/weights.json"
printf '%s' '{"terms": [{"text": "AI"}]}' > "$scratch/short.json"
velomir 0 ml-nemotron load "$served" --terms "$scratch/torvik.json"
logged INFO "Custom vocabulary active: preferring the logits-producing step decoder over the fused-argmax (decoder_joint_argmax) asset so emissions can be biased"
printed "bias applies"
printed "candidate 5 4.5"
velomir 0 ml-nemotron load "$served" --terms "$scratch/weights.json"
logged WARN "Custom vocabulary: 1 term(s) with weight > 6.0 use the 4.5 default instead (a weight that large is a CTC rescoring value, not a per-token logit bonus)"
velomir 0 ml-nemotron load "$served" --terms "$scratch/short.json"
logged WARN "Custom vocabulary: no usable terms after length/weight guards"
printed "bias none"
folder argmax-merged encoder decoder_joint_argmax decoder_joint
velomir 0 ml-nemotron load "$copy" --terms "$scratch/torvik.json"
logged INFO "Loaded decoder_joint for custom vocabulary — the fused-argmax (B2) path exposes no logits, so biased decoding uses B1"
printed "bias applies"
disabled="Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax (decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the decoder_joint_noencproj or decoder_joint asset to enable it."
folder argmax-broken-merged encoder decoder_joint_argmax
"$driver" model write-package "$served/decoder_joint.mlmodelc" "$copy/decoder_joint.mlpackage" > /dev/null
printf '{' > "$copy/decoder_joint.mlpackage/Manifest.json"
velomir 0 ml-nemotron load "$copy" --terms "$scratch/torvik.json"
logged WARN "Custom vocabulary: failed to load decoder_joint from $copy: "
logged ERROR "$disabled"
printed "bias none"
folder argmax-alone encoder decoder_joint_argmax
velomir 0 ml-nemotron load "$copy" --terms "$scratch/torvik.json"
logged ERROR "$disabled"
printed "bias none"
folder b3-alone encoder decoder_joint_noencproj
velomir 0 ml-nemotron load "$copy" --terms "$scratch/torvik.json"
printed "bias cannot apply"

#!/bin/sh
# velomir-dev's stream --unified as a developer runs it, against quendra-testhub serving the
# generated Parakeet Unified set with a models folder of the test's own: the scripted words of the
# unified recording under every latency and in the offline 15 s windows across both seams, the
# compute units the models are loaded for, and a damaged int8 encoder refused with its known cause
# while the half-precision one loads.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set unified
work="$testhub_folder/work"
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
models="$XDG_DATA_HOME/Velomir/Models/parakeet-unified-en-0.6b"
tokens='token 0.16 0.24 " Hel"|token 0.24 0.32 "lo"|token 13.76 13.84 " world"|token 26.40 26.48 " again"|token 26.48 26.56 "."|'

velomir 0 write-recording unified "$scratch/talk.wav"
velomir 2 stream "$scratch/talk.wav" --unified 500ms
expect_in err "'500ms'" "an unknown variant"

velomir 0 stream "$scratch/talk.wav" --unified 1120ms --timestamps
expect_in err "Loading Parakeet Unified CoreML models from $models..." "the load"
expect_in err "Parakeet Unified models loaded (latency 1120ms)." "the load"
expect_in err "Loaded parakeet_unified_encoder_streaming_70_7_7_int8.mlmodelc for compute units cpuAndNeuralEngine" \
  "the int8 encoder's units"
expect_in err "Loaded parakeet_unified_decoder.mlmodelc for compute units cpuOnly" "the decoder's units"
expect_in err "Loaded parakeet_unified_joint_decision_single_step.mlmodelc for compute units cpuOnly" "the joint's units"
[ "$(tr '\n' '|' < "$scratch/out")" = "partial Hello|partial Hello world|partial Hello world again.|${tokens}final Hello world again.|Parakeet Unified 0.6B (1120ms)|" ] ||
  fail "stream --unified 1120ms: $(cat "$scratch/out")"

for latency in 2080 640 320; do
  velomir 0 stream "$scratch/talk.wav" --unified ${latency}ms
  expect_in err "Parakeet Unified models loaded (latency ${latency}ms)." "the load at $latency ms"
  [ "$(tail -n 2 "$scratch/out" | tr '\n' '|')" = "final Hello world again.|Parakeet Unified 0.6B (${latency}ms)|" ] ||
    fail "stream --unified ${latency}ms: $(cat "$scratch/out")"
done

velomir 0 stream "$scratch/talk.wav" --unified offline-15s --timestamps
expect_in err "Loading Parakeet Unified offline CoreML models from $models..." "the offline load"
expect_in err "Parakeet Unified offline models loaded (15 s window, 2 s overlap)." "the offline load"
[ "$(tr '\n' '|' < "$scratch/out")" = "${tokens}final Hello world again.|Parakeet Unified 0.6B (offline 15s batch)|" ] ||
  fail "stream --unified offline-15s: $(cat "$scratch/out")"

# The catalogue: its eleven models, and any of them through the streaming protocol by its id.
velomir 0 variants
[ "$(wc -l < "$scratch/out")" -eq 11 ] || fail "variants: $(cat "$scratch/out")"
[ "$(head -n 1 "$scratch/out")" = "$(printf 'parakeet-eou-160ms\tParakeet EOU 120M (160ms)\tparakeet-eou\tTessolin/parakeet-realtime-eou-120m-coreml')" ] ||
  fail "variants, the first: $(head -n 1 "$scratch/out")"
[ "$(tail -n 1 "$scratch/out")" = "$(printf 'parakeet-unified-offline-15s\tParakeet Unified 0.6B (offline 15s batch)\tparakeet-unified\tTessolin/parakeet-unified-en-0.6b-coreml')" ] ||
  fail "variants, the last: $(tail -n 1 "$scratch/out")"
velomir 1 stream "$scratch/talk.wav" --engine parakeet-eou
expect_in err "no streaming model 'parakeet-eou'" "a family, not a model"
velomir 0 stream "$scratch/talk.wav" --engine parakeet-unified-640ms
expect_in err "Loaded parakeet_unified_encoder_streaming_70_7_1_int8.mlmodelc" "the 640 ms encoder"
expect_in err "Parakeet Unified models loaded (latency 640ms)." "the 640 ms load"
[ "$(tail -n 2 "$scratch/out" | tr '\n' '|')" = "final Hello world again.|Parakeet Unified 0.6B (640ms)|" ] ||
  fail "stream --engine parakeet-unified-640ms: $(cat "$scratch/out")"
# An engine without ends of utterance through the commit layer: its partials a second of audio
# apart, each word commits after a quiet spell, once, and the period commits the rest, one space
# after the quiet spell's words.
velomir 0 stream "$scratch/talk.wav" --engine parakeet-unified-640ms --commit
! grep -q "^partial" "$scratch/out" || fail "partial lines under --commit: $(cat "$scratch/out")"
[ "$(grep -c '^commit "Hello" | "" debounceTimeout$' "$scratch/out")" = 1 ] &&
  [ "$(grep -c '^commit "Hello world" | "" debounceTimeout$' "$scratch/out")" = 1 ] &&
  grep '^commit' "$scratch/out" | tail -n 1 | grep -Fqx "commit \"Hello world again. \" | \"\" punctuation('.')" ||
  fail "stream --engine parakeet-unified-640ms --commit: $(cat "$scratch/out")"

# Damaged int8 encoders: refused with their known cause, also after the fresh download of the
# load recovery; the half-precision encoders of the same set load without that line.
velomir 0 write-bundles unified-damaged-int8 "$work/hub"
export XDG_DATA_HOME="$testhub_folder/data-damaged"
for variant in 1120ms offline-15s; do
  velomir 1 stream "$scratch/talk.wav" --unified $variant
  expect_in err "int8 unified encoder failed to load, and a fresh download of it cannot help where it cannot run: load the half-precision encoder instead (UnifiedEncoderPrecision::fp16; velomir-dev stream --fp16). Underlying error: " \
    "the damaged int8 encoder ($variant)"
  ! grep -q "^final" "$scratch/out" || fail "a text from a damaged encoder: $(cat "$scratch/out")"
  velomir 0 stream "$scratch/talk.wav" --unified $variant --fp16
  ! grep -q "int8 unified encoder" "$scratch/err" || fail "the int8 line under --fp16: $(cat "$scratch/err")"
  [ "$(tail -n 2 "$scratch/out" | head -n 1)" = "final Hello world again." ] || fail "--fp16 $variant: $(cat "$scratch/out")"
done
echo "stream --unified: all cases hold"

#!/bin/sh
# velomir-dev's ml-nemotron stream over the multilingual Nemotron folders quendra-testhub serves
# (the generated nemotron-multilingual and nemotron-multilingual-faults sets) and recordings of
# the set's tokens: the same text and timings through every step path and the stateful encoder,
# the intake of whole and partial chunks, finish, terminal punctuation, the RMS voice gate, the
# next-chunk prefetch, and the failures each faulty folder gives.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set nemotron-multilingual-faults
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
unset VELOMIR_ENABLE_SMART_SPECULATIVE VELOMIR_DISABLE_TRIPLE_STAGE VELOMIR_DISABLE_TOKEN_PREALLOC \
  VELOMIR_VAD_RMS_THRESHOLD VELOMIR_VAD_HANGOVER_CHUNKS
served="$(find "$testhub_folder/work" -type d -path '*/multilingual/1120ms')"
latin="$(find "$testhub_folder/work" -type d -path '*/latin/1120ms')"
faults="$(dirname "$(find "$testhub_folder/work" -type d -path '*/faults/never-blank')")"
[ -d "$served" ] && [ -d "$latin" ] && [ -d "$faults" ] || fail "the hub serves no multilingual, latin or faults folders"
. "$(dirname "$0")/ml_nemotron_test_session.sh"
# <en>, then "▁Hello" and "▁world", the last in frame 3 of the second chunk; 2.5 chunks.
recording words.wav 8@2,0@5,1@17
expect_words() {
  printed 'final "Hello world"'
  printed 'language "en"'
  printed "summary tokens 3 chunks 3"
  printed 'token 0.40 0.48 "▁Hello"'
  printed 'token 1.36 1.44 "▁world"'
  [ "$(grep -c '^token ' "$scratch/out")" = 2 ] || fail "a tag got a timing: $(cat "$scratch/out")"
  printed "timings-after-finish 0"
}

# Every step path, and the stateful encoder, hear the same.
folder b1 encoder decoder_joint
folder b2 encoder decoder_joint_argmax
folder b3 encoder decoder_joint_noencproj
folder bare encoder decoder joint
for path in "$served" "$latin" "$scratch/b1" "$scratch/b2" "$scratch/b3" "$scratch/bare"; do
  velomir 0 ml-nemotron stream "$path" "$scratch/words.wav"
  expect_words
  printed "partial Hello world"
done
# Without models nothing is stored.
velomir 1 ml-nemotron stream "$served" "$scratch/words.wav" --cleanup
failed "AsrManager not initialized. Call initialize() first."
printed "chunks 0 processed 0 skipped 0 pending 0"

# Intake: two chunks of one call, the first with its look-ahead (one encoder stage for both).
velomir 0 ml-nemotron stream "$served" "$scratch/words.wav" --feed process:44800 --tick-clock
printed 'process 44800 "" processed 2 pending 8960'
expect_words
printed "nanos prep 3000000 enc 2000000 dec 3000000"
# Less than a chunk decodes nothing; finish pads it to one chunk.
velomir 0 ml-nemotron stream "$served" "$scratch/words.wav" --feed process:100
printed 'process 100 "" processed 0 pending 100'
printed "summary tokens 0 chunks 1"
# Appended audio waits for finish, which decodes all of it.
velomir 0 ml-nemotron stream "$served" "$scratch/words.wav" --feed append:44800 --tick-clock
printed "append 44800 processed 0 pending 44800"
expect_words
printed "nanos prep 3000000 enc 2000000 dec 3000000"
# No prefetch with the switch present (even empty or 0), nor with a stateful encoder.
for value in "" 0; do
  VELOMIR_DISABLE_TRIPLE_STAGE="$value" velomir 0 ml-nemotron stream "$served" "$scratch/words.wav" --feed process:44800 --tick-clock
  printed "nanos prep 3000000 enc 3000000 dec 3000000"
done
velomir 0 ml-nemotron stream "$latin" "$scratch/words.wav" --feed process:44800 --tick-clock
printed "nanos prep 3000000 enc 3000000 dec 3000000"
# A prefetch whose encoder gives no cache output is dropped: the chunk encodes itself, the same words.
velomir 0 ml-nemotron stream "$faults/no-cache-time-out" "$scratch/words.wav" --feed process:44800 --tick-clock
expect_words
printed "nanos prep 3000000 enc 3000000 dec 3000000"

# Languages and terminal punctuation: the first tag sets the language, zh closes with "。".
velomir 0 ml-nemotron stream "$served" "$scratch/words.wav" --punct
printed 'final "Hello world."'
recording tags.wav 9@2,0@5,8@8,1@17
velomir 0 ml-nemotron stream "$served" "$scratch/tags.wav" --punct
printed 'final "Hello world。"'
printed 'language "zh"'
printed "summary tokens 4 chunks 3"
recording tag.wav 10@3
velomir 0 ml-nemotron stream "$served" "$scratch/tag.wav" --punct
printed 'final ""'
printed 'language "fr"'
printed "summary tokens 1 chunks 3"
recording closed.wav 0@2,3@5
for mark in "？" "…"; do
  folder "closed$mark" decoder_joint_argmax encoder
  sed "s/\"3\": \"\\.\"/\"3\": \"$mark\"/" "$served/tokenizer.json" > "$copy/tokenizer.json"
  velomir 0 ml-nemotron stream "$copy" "$scratch/closed.wav" --punct
  printed "final \"Hello$mark\""
done

# The voice gate over quiet, quiet, quiet and loud chunks: the loud chunk's tokens keep their times.
recording quiet-then-loud.wav 0@47,1@50 4.48
VELOMIR_VAD_RMS_THRESHOLD=0.01 velomir 0 ml-nemotron stream "$served" "$scratch/quiet-then-loud.wav" --tick-clock \
  --feed process:71680
printed "chunks 4 processed 2 skipped 2 pending 0"
printed 'token 3.76 3.84 "▁Hello"'
printed 'token 4.00 4.08 "▁world"'
printed "nanos prep 2000000 enc 2000000 dec 2000000"
# A hangover of 3 decodes two quiet chunks, neither of them prefetched; 1 decodes none.
VELOMIR_VAD_RMS_THRESHOLD=1e-2 VELOMIR_VAD_HANGOVER_CHUNKS=+3 velomir 0 ml-nemotron stream "$served" \
  "$scratch/quiet-then-loud.wav" --tick-clock --feed process:71680
printed "chunks 4 processed 3 skipped 1 pending 0"
printed "nanos prep 3000000 enc 3000000 dec 3000000"
VELOMIR_VAD_RMS_THRESHOLD=0.01 VELOMIR_VAD_HANGOVER_CHUNKS=1 velomir 0 ml-nemotron stream "$served" "$scratch/quiet-then-loud.wav"
printed "chunks 4 processed 1 skipped 3 pending 0"
for value in abc " 0.01" 1.5 0.01x; do
  VELOMIR_VAD_RMS_THRESHOLD="$value" velomir 0 ml-nemotron stream "$served" "$scratch/quiet-then-loud.wav"
  printed "chunks 4 processed 4 skipped 0 pending 0"
done

# A never-blank joint stops at 10 tokens a frame: 14 frames in each of 3 chunks.
velomir 0 ml-nemotron stream "$faults/never-blank" "$scratch/words.wav"
printed "summary tokens 420 chunks 3"

# Faulty folders fail the first chunk, which stays pending, the decoder state as it started.
velomir 1 ml-nemotron stream "$faults/b3-without-projection" "$scratch/words.wav"
failed "ASR processing failed: No decode path: need a fused decoder_joint (B1/B3/B2) or bare decoder+joint"
for fault in "b1-without-c-out:Fused decoder_joint failed" \
  "b2-without-c-out:Triple-fused decoder_joint_argmax failed" \
  "b3-without-c-out:B3+B1 fused decoder_joint_noencproj failed" \
  "decoder-without-c-out:Decoder failed" "joint-without-logits:Joint failed"; do
  velomir 1 ml-nemotron stream "$faults/${fault%%:*}" "$scratch/words.wav"
  failed "ASR processing failed: ${fault#*:}"
  printed "chunks 1 processed 0 skipped 0 pending 19200"
  printed "state last-token 12 cache-len 8"
done
# The forced prefix's tag is the state a failing chunk leaves.
velomir 1 ml-nemotron stream "$faults/joint-without-logits" "$scratch/words.wav" --lang en --forced-prefix
printed "state last-token 8 cache-len 8"
# Without "encoded" the caches still advanced (length 1 to 8), the encoder stage uncounted.
velomir 1 ml-nemotron stream "$faults/no-encoded" "$scratch/words.wav" --tick-clock
failed "ASR processing failed: Encoder failed to produce output"
printed "state last-token 12 cache-len 8"
printed "nanos prep 1000000 enc 0 dec 0"
velomir 1 ml-nemotron stream "$faults/projection-641" "$scratch/words.wav"
failed "ASR processing failed: Model output encoder_proj must be [1, 14, Dp] with Dp from 1 to 640, not [1, 14, 641] float32"

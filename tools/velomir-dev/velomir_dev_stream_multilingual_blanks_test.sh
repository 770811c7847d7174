#!/bin/sh
# velomir-dev's ml-nemotron stream over blanks: the speculative batched joint (K = 4) gives the
# text and timings of the step loop, with its window counters, its switch and its hit-frame
# drain, lets a term's bias turn a blank frame into a hit, and fails with the message of the model
# output it misses; the blank-span rescue decodes a word the live stream missed (the generated
# models decode a repeat of the last token as blank) a second time and splices it in, under its
# two switches.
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
  VELOMIR_VAD_RMS_THRESHOLD VELOMIR_VAD_HANGOVER_CHUNKS VELOMIR_RESCUE_RMS_THRESHOLD \
  VELOMIR_DISABLE_BLANK_RESCUE
served="$(find "$testhub_folder/work" -type d -path '*/multilingual/1120ms')"
faults="$(dirname "$(find "$testhub_folder/work" -type d -path '*/faults/never-blank')")"
[ -d "$served" ] && [ -d "$faults" ] || fail "the hub serves no multilingual or faults folders"
. "$(dirname "$0")/ml_nemotron_test_session.sh"
results() {  # results FILE: the text and timings of the last run
  grep -E '^(final|token|summary|language|no language)' "$scratch/out" > "$scratch/$1"
}

# The same text and timings with the speculative path as without it; the counters add up.
recording words.wav 8@2,0@5,1@17
recording tags.wav 9@2,0@5,8@8,1@17,2@30
recording run.wav 0@0,1@1,2@2,5@3,0@13,1@27
for audio in words tags run; do
  VELOMIR_ENABLE_SMART_SPECULATIVE=false velomir 0 ml-nemotron stream "$served" "$scratch/$audio.wav"
  printed "windows 0 all-blank 0 hit 0"
  results loop
  velomir 0 ml-nemotron stream "$served" "$scratch/$audio.wav"
  results speculative
  cmp -s "$scratch/loop" "$scratch/speculative" ||
    fail "$audio: the speculative path heard $(cat "$scratch/speculative"), the step loop $(cat "$scratch/loop")"
  set -- $(sed -n 's/^windows \([0-9]*\) all-blank \([0-9]*\) hit \([0-9]*\)$/\1 \2 \3/p' "$scratch/out")
  [ "$#" = 3 ] && [ "$1" -gt 0 ] && [ "$1" = "$(($2 + $3))" ] || fail "$audio: windows $*"
done
printed 'final "Hello world again to Hello world"'
# An all-blank chunk of 14 frames is 4 windows (4, 4, 4, 2 frames), all blank.
recording silence.wav "" 1.12
velomir 0 ml-nemotron stream "$served" "$scratch/silence.wav"
printed "windows 4 all-blank 4 hit 0"
# FALSE and No turn it off; off, 1 and the empty value leave it on.
for value in FALSE No; do
  VELOMIR_ENABLE_SMART_SPECULATIVE="$value" velomir 0 ml-nemotron stream "$served" "$scratch/silence.wav"
  printed "windows 0 all-blank 0 hit 0"
done
for value in off 1 ""; do
  VELOMIR_ENABLE_SMART_SPECULATIVE="$value" velomir 0 ml-nemotron stream "$served" "$scratch/silence.wav"
  printed "windows 4 all-blank 4 hit 0"
done
# An encoder without encoder_proj takes the step loop, with the same words.
velomir 0 ml-nemotron stream "$faults/batched-without-projection" "$scratch/words.wav"
printed 'final "Hello world"'
printed "windows 0 all-blank 0 hit 0"

# A never-blank joint: every frame is a hit with the window's symbol and 9 drained ones, and the
# next window starts at the frame after it, the chunk's last frame included.
velomir 0 ml-nemotron stream "$faults/never-blank-speculative" "$scratch/words.wav"
printed "summary tokens 420 chunks 3"
printed "windows 42 all-blank 0 hit 42"
[ "$(grep -c '^token 0.00 0.08 ' "$scratch/out")" = 10 ] || fail "frame 0 did not give 10 tokens: $(cat "$scratch/out")"
[ "$(grep -c '^token 3.28 3.36 ' "$scratch/out")" = 10 ] || fail "the last frame did not give 10 tokens"
# A bias that turns a blank frame into a hit: over a blank of +3 a tone alone (+1.3) decodes
# blank, with a term's bonus of 4.5 it wins; the flip is logged and the term's tokens are the text.
printf '%s' '{"terms": [{"text": "Torvik"}]}' > "$scratch/torvik.json"
recording torvik.wav 5@2,6@3,7@4
velomir 0 ml-nemotron stream "$faults/blank-above-tones" "$scratch/torvik.wav"
printed 'final ""'
printed "windows 20 all-blank 20 hit 0"  # the rescue's second pass of the blank span included
printed "rescue blank-spans 1 recovered 0"
VELOMIR_BIAS_LOG=1 velomir 0 ml-nemotron stream "$faults/blank-above-tones" "$scratch/torvik.wav" \
  --terms "$scratch/torvik.json"
grep -q "^bias-flip: '<blank>'(3\.0) -> '▁to'(" "$scratch/err" || fail "no flip of the blank: $(cat "$scratch/err")"
printed 'final "torvik"'
printed 'token 0.16 0.24 "▁to"'
printed 'token 0.32 0.40 "ik"'
printed "windows 14 all-blank 11 hit 3"
velomir 0 ml-nemotron stream "$faults/blank-above-tones" "$scratch/torvik.wav" --terms "$scratch/torvik.json"
silent "bias-flip"

# Missing outputs of the speculative models and of each drain step.
for fault in "speculative-decoder-without-c-out:Speculative decoder failed" \
  "batched-without-logits:Speculative joint_noencproj_batched failed" \
  "drain-b1-without-c-out:Drain B1 failed" "drain-b2-without-c-out:Drain B2 failed" \
  "drain-b3-without-c-out:Drain B3+B1 failed" "drain-joint-without-logits:Drain joint failed"; do
  velomir 1 ml-nemotron stream "$faults/${fault%%:*}" "$scratch/words.wav"
  failed "ASR processing failed: ${fault#*:}"
  printed "chunks 1 processed 0 skipped 0 pending 19200"
done

# The rescue: "Hello" at frames 3 and 4, again at 10 and 11 (a repeat, blank to the live stream).
recording rescue.wav 0@3,0@4,0@10,0@11 2.24
velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
logged INFO "Blank-span rescue recovered 1 token(s) from a 0.56s span at frame 7"
printed 'final "Hello Hello"'
printed 'token 0.24 0.32 "▁Hello"'
printed 'token 0.80 0.88 "▁Hello"'
printed "partial Hello Hello"
printed "rescue blank-spans 1 recovered 1"
# The live stream went on untouched: the same counters and state as without the rescue.
grep -E '^(chunks|state)' "$scratch/out" > "$scratch/rescued"
VELOMIR_DISABLE_BLANK_RESCUE=1 velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
grep -E '^(chunks|state)' "$scratch/out" | cmp -s - "$scratch/rescued" || fail "the rescue changed the live stream"
printed 'final "Hello"'
printed "rescue blank-spans 0 recovered 0"
# The switches: 0, FALSE and No keep it; 1, yes, true and empty stop it; a threshold of 0 or less.
for value in 0 FALSE No; do
  VELOMIR_DISABLE_BLANK_RESCUE="$value" velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
  printed "rescue blank-spans 1 recovered 1"
done
for value in 1 yes true ""; do
  VELOMIR_DISABLE_BLANK_RESCUE="$value" velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
  printed "rescue blank-spans 0 recovered 0"
done
for value in 0 -0.5; do
  VELOMIR_RESCUE_RMS_THRESHOLD="$value" velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
  printed "rescue blank-spans 0 recovered 0"
done
VELOMIR_RESCUE_RMS_THRESHOLD=abc velomir 0 ml-nemotron stream "$served" "$scratch/rescue.wav"
printed "rescue blank-spans 1 recovered 1"
# A span whose second pass gives only marks: logged, the transcript as it was.
recording marks.wav 3@3,3@4,3@10,3@11 2.24
velomir 0 ml-nemotron stream "$served" "$scratch/marks.wav"
logged INFO "Blank-span rescue found no lexical content in a 0.56s span at frame 7"
printed 'final "."'
printed "rescue blank-spans 2 recovered 0"
# One loud window is not tested; a span still open at the end is closed and tested there.
recording single.wav 0@3,0@10 2.24
velomir 0 ml-nemotron stream "$served" "$scratch/single.wav"
printed "rescue blank-spans 0 recovered 0"
recording open.wav 0@3,0@4,0@26,0@27 2.24
velomir 0 ml-nemotron stream "$served" "$scratch/open.wav"
printed "rescue blank-spans 1 recovered 1"
printed 'final "Hello Hello"'
# A blank span of 11.68 s is tested; one over 15 s is dropped untested.
for last in 150:"rescue blank-spans 1 recovered 1" 200:"rescue blank-spans 0 recovered 0"; do
  script="0@3,0@4" cell=10
  while [ "$cell" -le "${last%%:*}" ]; do script="$script,0@$cell" cell=$((cell + 1)); done
  recording long.wav "$script" 17.92
  velomir 0 ml-nemotron stream "$served" "$scratch/long.wav"
  printed "${last#*:}"
  [ "${last%%:*}" = 200 ] || logged INFO "Blank-span rescue recovered 1 token(s) from a 11.68s span at frame 7"
done

#!/bin/sh
# velomir-dev as a developer runs it, against quendra-testhub serving the recognizer and
# voice-activity sets with a models folder of the test's own: the groups and the usage errors,
# a transcription that downloads once and then runs from the cache, the voice detector over
# scripted recordings (through the hub and from a bundle folder), the diarizer, the natural
# voice and the end-of-utterance recognizer from sets written into the running hub with
# write-bundles.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set vad --set parakeet
work="$testhub_folder/work"
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders

# The groups, and usage errors that name the word at fault.
velomir 0 help
for group in write-bundles write-recording transcribe vad diarize say stream vocabulary spot ctc-decode; do
  expect_match out "^  $group  " "help"
done
velomir 0 help vad
expect_match out "velomir-dev vad FILE \[--bundle DIR\]" "help vad"
velomir 2 nosuch
expect_match err "'nosuch'" "an unknown group"
velomir 2 help nosuch
expect_match err "'nosuch'" "help for an unknown group"
velomir 2 vad --nosuch "$work/talk.wav"
expect_match err "unknown option --nosuch" "an unknown option"
velomir 2 write-recording talk "$scratch/x.wav" --seconds soon
expect_match err "seconds" "a length that is no number"
velomir 2 write-recording --seconds 2 talk "$scratch/x.wav"
expect_match err "from 3.4 to 600, not '2'" "a recording shorter than its script"
[ ! -e "$scratch/x.wav" ] || fail "a refused recording was written"
velomir 2 transcribe --model v9 "$work/talk.wav"
expect_match err "'v9'" "an unknown model version"
velomir 0 write-bundles --list
for set in parakeet diarizer vad pocket eou ctc; do expect_match out "^$set  " "write-bundles --list"; done
# The hub refuses a set nobody writes, naming it.
status=0
"$hub_program" --set vad --set nosuch "$scratch/refused" < /dev/null > /dev/null 2> "$scratch/err" || status=$?
[ "$status" = 2 ] && grep -q "'nosuch'" "$scratch/err" && [ ! -e "$scratch/refused" ] ||
  fail "quendra-testhub --set nosuch: exit $status, $(cat "$scratch/err")"
# The hub holds the named sets and nothing else.
[ "$(ls "$work/hub/Tessolin" | tr '\n' ' ')" = "parakeet-ultra-coreml silero-vad-coreml " ] ||
  fail "the hub's repositories: $(ls "$work/hub/Tessolin")"

# The scripted words, downloaded on the first run and read from the cache on the second.
velomir 0 transcribe "$work/talk.wav"
[ "$(head -n 1 "$scratch/out")" = "Hello world again." ] || fail "transcript: $(cat "$scratch/out")"
printf '%s\n' 'token 0.72 0.80 100 1.000 " Hel"' 'token 0.80 0.88 101 1.000 "lo"' \
  'token 1.04 1.12 102 1.000 " world"' 'token 3.12 3.20 104 1.000 " again"' 'token 3.20 3.28 103 1.000 "."' \
  > "$scratch/expected-tokens"
grep '^token ' "$scratch/out" | cmp -s - "$scratch/expected-tokens" || fail "token timings: $(cat "$scratch/out")"
grep -q "^GET /Tessolin/parakeet-ultra-coreml/resolve/" "$testhub_folder/requests" ||
  fail "the first run downloaded nothing: $(cat "$testhub_folder/requests")"
requests_after_first="$(wc -l < "$testhub_folder/requests")"
velomir 0 transcribe "$work/talk.wav"
[ "$(head -n 1 "$scratch/out")" = "Hello world again." ] || fail "second transcript: $(cat "$scratch/out")"
[ "$(wc -l < "$testhub_folder/requests")" = "$requests_after_first" ] ||
  fail "the second run asked the hub: $(tail -n +"$((requests_after_first + 1))" "$testhub_folder/requests")"

# The voice detector: 2 s of silence, then 2 s of voice (the last chunk padded with silence).
velomir 0 write-recording silence-then-voice "$scratch/voice.wav"
velomir 0 vad "$scratch/voice.wav"
cp "$scratch/out" "$scratch/voice-from-hub"
[ "$(grep -c '^chunk ' "$scratch/out")" = 16 ] || fail "chunks of 4 s: $(cat "$scratch/out")"
awk '$1 == "chunk" && (($2 < 7 && $5 >= 0.5) || ($2 > 7 && $2 < 15 && $5 < 0.85)) { bad = 1 }
     $1 == "segment" { segments++; if ($2 < 1.8 || $2 > 2.0 || $3 < 3.9 || $3 > 4.0) bad = 1 }
     END { exit (bad || segments != 1) }' "$scratch/out" || fail "silence then voice: $(cat "$scratch/out")"
velomir 0 write-recording silence "$scratch/silence.wav"
velomir 0 vad "$scratch/silence.wav"
[ "$(grep -c '^chunk ' "$scratch/out")" = 8 ] && ! grep -q '^segment' "$scratch/out" ||
  fail "silence: $(cat "$scratch/out")"
echo "a text, not a recording" > "$scratch/notes.txt"
velomir 1 vad "$scratch/notes.txt"
[ ! -s "$scratch/out" ] && grep -q "^velomir-dev: ..*" "$scratch/err" || fail "a text file: $(cat "$scratch/out" "$scratch/err")"
velomir 1 vad "$scratch/absent.wav"
expect_match err "no such file: .*absent.wav" "a missing file"
# The same model from a bundle folder given directly.
velomir 0 write-bundles vad "$scratch/copied"
velomir 0 vad --bundle "$(cat "$scratch/out")/silero-vad-unified-256ms-v6.2.1.mlmodelc" "$scratch/voice.wav"
cmp -s "$scratch/out" "$scratch/voice-from-hub" || fail "from the bundle folder: $(cat "$scratch/out")"
velomir 1 vad --bundle "$scratch/copied" "$scratch/voice.wav"

# The diarizer and the natural voice, their sets written into the running hub.
velomir 0 write-bundles diarizer "$work/hub"
velomir 0 write-bundles pocket "$work/hub"
velomir 0 write-recording two-voices "$scratch/two.wav"
velomir 0 diarize "$scratch/two.wav"
[ "$(awk '$1 == "speaker" { print $2 }' "$scratch/out" | sort -u | wc -l)" = 2 ] || fail "two voices: $(cat "$scratch/out")"
# The package's log on standard error: its informational lines, its debug lines with --debug.
grep -q '\[INFO\] \[Velomir\.OfflineDiarizer\]' "$scratch/err" && ! grep -q '\[DEBUG\]' "$scratch/err" ||
  fail "the diarizer's log: $(cat "$scratch/err")"
velomir 0 diarize --debug --json "$scratch/turns.json" "$scratch/two.wav"
expect_match err '\[DEBUG\] \[Velomir\.' "the diarizer's log with --debug"
# Its turns, written with --json, scored against themselves.
velomir 0 der "$scratch/turns.json" "$scratch/turns.json"
expect_match out "^der 0.0000$" "the diarizer's turns against themselves"
[ "$(grep -c '^mapping ' "$scratch/out")" = 2 ] || fail "two voices mapped: $(cat "$scratch/out")"
velomir 0 say pocket "Hello there." -o "$scratch/said.wav"
[ "$(head -c 4 "$scratch/said.wav")" = RIFF ] && [ "$(wc -c < "$scratch/said.wav")" -gt 1000 ] ||
  fail "say wrote no speech: $(ls -l "$scratch")"

# The end-of-utterance recognizer, its three chunk sizes written into the running hub: the words
# as they arrive, their times, the end confirmed after 1280 ms of token-free audio (16 chunks of
# 80 ms after the end token's chunk 16 under 160ms), and the optional fused decoder.
velomir 2 stream --buffer-ms soon "$scratch/eou.wav"
expect_match err "'soon'" "a buffer length that is no number"
velomir 2 stream --eou 500ms "$scratch/eou.wav"
expect_match err "'500ms'" "an unknown chunk size"
velomir 0 write-bundles eou "$work/hub"
[ "$(sed 's#.*/##' "$scratch/out" | tr '\n' ' ')" = "160ms 320ms 1280ms " ] || fail "the eou set's folders: $(cat "$scratch/out")"
eou_hub_160="$(grep '/160ms$' "$scratch/out")"
velomir 0 write-recording eou "$scratch/eou.wav"
velomir 0 stream "$scratch/eou.wav" --eou 320ms --timestamps
expect_match err "Initialized with chunk size: 630ms, EOU debounce: 1280ms" "the recognizer's creation"
expect_match err "Loading CoreML models from .*/Velomir/Models/parakeet-eou-streaming/parakeet-eou-streaming/320ms\.\.\." "the load"
expect_match err "Models loaded successfully\." "the load"
printf '%s\n' 'partial Hello' 'partial Hello world' 'partial Hello world again.' 'end of utterance Hello world again.' \
  'token 160 "▁Hel"' 'token 240 "lo"' 'token 400 "▁world"' 'token 640 "▁again"' 'token 720 "."' 'end 2880' \
  'final Hello world again.' 'Parakeet EOU 120M (630ms)' > "$scratch/expected-stream"
cmp -s "$scratch/out" "$scratch/expected-stream" || fail "stream --eou 320ms: $(cat "$scratch/out")"
# The same words through the punctuation commit layer: the ghost grows until the period commits
# it, and the confirmed end commits everything.
velomir 0 stream "$scratch/eou.wav" --eou 160ms --commit
printf '%s\n' 'commit "" | "Hel"' 'commit "" | "Hello"' 'commit "" | "Hello world"' 'commit "" | "Hello world again"' \
  'commit "Hello world again. " | "" punctuation('"'.'"')' 'commit "Hello world again. " | "" endOfUtterance' 'end 2640' \
  'final Hello world again.' 'Parakeet EOU 120M (160ms)' > "$scratch/expected-commit"
cmp -s "$scratch/out" "$scratch/expected-commit" || fail "stream --eou 160ms --commit: $(cat "$scratch/out")"
# The same engine through the catalogue: the streaming protocol takes --commit too.
velomir 0 stream "$scratch/eou.wav" --engine parakeet-eou-160ms --commit
grep -v '^end ' "$scratch/expected-commit" > "$scratch/expected-engine-commit"
cmp -s "$scratch/out" "$scratch/expected-engine-commit" || fail "stream --engine parakeet-eou-160ms --commit: $(cat "$scratch/out")"
velomir 0 stream "$scratch/eou.wav" --eou 160ms
[ "$(grep -c "EOU confirmed at chunk 32 (2640ms)" "$scratch/err")" = 1 ] && [ "$(grep -c "EOU confirmed" "$scratch/err")" = 1 ] ||
  fail "the end under 160ms: $(cat "$scratch/err")"
velomir 0 stream "$scratch/eou.wav" --eou 160ms --debounce 0
expect_match err "EOU confirmed at chunk 16 (1360ms)" "the end without a debounce"
eou_folder="$XDG_DATA_HOME/Velomir/Models/parakeet-eou-streaming/parakeet-eou-streaming/160ms"
export ORVEL_EOU_FUSED=1
velomir 0 stream "$scratch/eou.wav" --eou 160ms
expect_match err "ORVEL_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in $eou_folder; using reference decoder+joint path" \
  "the fused switch without its model"
cp -r "$eou_hub_160/decoder_joint_decision_fused.mlmodelc" "$eou_folder/"
velomir 0 stream "$scratch/eou.wav" --eou 160ms
expect_match err "ORVEL_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)" "the fused decoder"
expect_match out "^final Hello world again\.$" "the fused decoder's text"
for value in true 01; do
  export ORVEL_EOU_FUSED=$value
  velomir 0 stream "$scratch/eou.wav" --eou 160ms
  ! grep -q "ORVEL_EOU_FUSED" "$scratch/err" || fail "ORVEL_EOU_FUSED=$value: $(cat "$scratch/err")"
done
unset ORVEL_EOU_FUSED
# Three 160 ms chunks of silence: 3 × 128 mel bands × 17 frames.
velomir 0 write-recording silence "$scratch/short.wav" --seconds 0.24
velomir 0 stream "$scratch/short.wav" --eou 160ms --dump-features "$scratch/features.json"
grep -q '"count": 6528' "$scratch/features.json" || fail "the feature dump: $(head -c 200 "$scratch/features.json")"
expect_match err "Dumped 6528 features to $scratch/features.json" "the feature dump"

# The sliding-window recognizer over the v3 set written into the running hub: the window size is
# checked, and each window's update precedes the transcript, every scripted word once in it.
velomir 0 write-bundles parakeet-v3 "$work/hub"
velomir 1 stream "$work/talk.wav" --left 2.0 --chunk 11.0 --right 2.5
expect_match err "Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds = 15.5s (248000 samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)" \
  "a window beyond the model's input"
for seconds in 20 13 12 11 8; do
  velomir 0 write-recording talk "$scratch/talk$seconds.wav" --seconds $seconds
  velomir 0 --debug stream "$scratch/talk$seconds.wav"
  case $seconds in 11 | 8) windows=1 ;; *) windows=2 ;; esac
  [ "$(grep -c '^confirmed \|^volatile ' "$scratch/out")" = $windows ] && [ "$(tail -n 1 "$scratch/out")" = 'final "Hello world again."' ] ||
    fail "stream of $seconds s: $(cat "$scratch/out")"
done
expect_match err "Initialized SlidingWindowAsrManager with config: chunk=11.0s left=2.0s right=2.0s" "the configuration"
expect_match err "Sliding-window ASR engine started successfully" "the start"
expect_match err "VOLATILE ([0-9.]*): insufficient context (8.0s) - updated volatile 'Hello world again.'" "a short stream"
velomir 0 --debug stream "$scratch/talk13.wav" --buffer-ms 250
expect_match err "CONFIRMED ([0-9.]*, 13.0s context): promoted to confirmed; new volatile 'Hello world again.'" "a confident window"
# A file without a sample.
printf 'RIFF\044\000\000\000WAVEfmt \020\000\000\000\001\000\001\000\200\076\000\000\000\175\000\000\002\000\020\000data\000\000\000\000' \
  > "$scratch/empty.wav"
velomir 0 stream "$scratch/empty.wav"
[ "$(cat "$scratch/out")" = 'final ""' ] || fail "an empty file: $(cat "$scratch/out")"
expect_match err "Final transcription: 0 characters" "an empty file's transcript"

#!/bin/sh
# velomir-dev session as a developer runs it, against quendra-testhub serving the generated v3
# recognizer and end-of-utterance sets with a models folder of the test's own: two sources at once
# on one load of the shared models, each source's transcript, the cleanup's lines, and a source
# streamed through an engine of the catalogue.
set -eu
driver="$1"
hub_program="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$driver" ] || [ ! -x "$hub_program" ]; then exit 77; fi
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set parakeet-v3 --set eou
work="$testhub_folder/work"
. "$(dirname "$0")/driver_test_session.sh"
use_testhub_folders
expect_once() {  # expect_once TEXT WHAT: TEXT (fixed) on exactly one line of the errors
  [ "$(grep -cF -- "$1" "$scratch/err")" = 1 ] || fail "$2: '$1' not once in $(cat "$scratch/err")"
}
# The lines' order in the errors, each the first line holding its text.
expect_order() {  # expect_order WHAT TEXT...
  what="$1"
  shift
  previous=0
  for text in "$@"; do
    line="$(grep -nF -- "$text" "$scratch/err" | head -n 1 | cut -d: -f1)"
    [ -n "$line" ] && [ "$line" -gt "$previous" ] || fail "$what: '$text' missing or out of order in $(cat "$scratch/err")"
    previous="$line"
  done
}

velomir 2 session
expect_in_err() { grep -qF -- "$1" "$scratch/err" || fail "$2: no '$1' in $(cat "$scratch/err")"; }
expect_in_err "--microphone FILE, --system FILE or both" "a session without a source"
velomir 1 session --system "$scratch/none.wav"
expect_in_err "no such file" "a missing recording"

velomir 0 write-recording talk "$scratch/long.wav" --seconds 20
velomir 0 session --microphone "$work/talk.wav" --system "$scratch/long.wav"
[ "$(tr '\n' '|' < "$scratch/out")" = 'microphone final "Hello world again."|system final "Hello world again."|' ] ||
  fail "session of two sources: $(cat "$scratch/out")"
for text in "Created new SlidingWindowAsrSession" "Loading ASR models for session..." "ASR models loaded successfully" \
  "Loading ASR models from: " "Creating new stream for source: microphone" "Creating new stream for source: system"; do
  expect_once "$text" "the session's start"
done
expect_order "the session's lines" "Created new SlidingWindowAsrSession" "Loading ASR models for session..." \
  "ASR models loaded successfully" "Creating new stream for source: microphone" "Creating new stream for source: system" \
  "Cleaning up SlidingWindowAsrSession..." "Cancelled stream for source: microphone" \
  "Cancelled stream for source: system" "SlidingWindowAsrSession cleanup complete"

# An engine of the catalogue per source: its own models, no shared ones.
velomir 0 write-recording eou "$scratch/eou.wav"
velomir 0 session --system "$scratch/eou.wav" --engine parakeet-eou-160ms
[ "$(cat "$scratch/out")" = 'system final "Hello world again."' ] || fail "session --engine: $(cat "$scratch/out")"
expect_order "the engine's lines" "Created new SlidingWindowAsrSession" \
  "Creating Parakeet EOU 120M (160ms) engine for source: system" "Cleaning up SlidingWindowAsrSession..." \
  "Reset engine for source: system" "SlidingWindowAsrSession cleanup complete"
! grep -qF "Loading ASR models for session..." "$scratch/err" || fail "an engine loaded the shared models: $(cat "$scratch/err")"
velomir 1 session --system "$scratch/eou.wav" --engine parakeet-eou
expect_in_err "no streaming model 'parakeet-eou'" "a family, not a model"
echo "session: all cases hold"

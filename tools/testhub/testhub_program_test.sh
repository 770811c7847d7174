#!/bin/sh
# Starts quendra-testhub in a scratch folder, reads the address it prints first, and transcribes
# its recording through it with a models folder of the test's own.
set -eu
hub_program="$1"
quendra="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$hub_program" ] || [ ! -x "$quendra" ]; then exit 77; fi
. "$(dirname "$0")/testhub_session.sh"
start_testhub "$hub_program"
folder="$testhub_folder"
transcript="$(env HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_STATE_HOME="$folder/state" \
  XDG_CONFIG_HOME="$folder/config" QUENDRA_MODELS="$testhub_address" QUENDRA_MODELS_FALLBACK="$testhub_address" \
  "$quendra" --transcribe "$folder/work/talk.wav")"
if [ "$transcript" != "Hello world again." ]; then
  echo "transcript: '$transcript'"
  exit 1
fi

#!/bin/sh
# Starts quendra-testhub in a scratch folder and transcribes its recording through it with a
# models folder of the test's own, in a pipe and on a terminal.
set -eu
hub_program="$1"
quendra="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$hub_program" ] || [ ! -x "$quendra" ]; then exit 77; fi
. "$(dirname "$0")/testhub_session.sh"
start_testhub "$hub_program"
folder="$testhub_folder"
# A models folder of the test's own: the first run downloads through the hub.
export HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_STATE_HOME="$folder/state" \
  XDG_CONFIG_HOME="$folder/config" QUENDRA_MODELS="$testhub_address" QUENDRA_MODELS_FALLBACK="$testhub_address"
transcript="$("$quendra" --transcribe "$folder/work/talk.wav" 2> "$folder/errors")"
if [ "$transcript" != "Hello world again." ]; then
  echo "transcript: '$transcript'"
  exit 1
fi
# Standard error is no terminal here: no progress line, not even a carriage return.
if [ -n "$(tr -d '\n' < "$folder/errors")" ]; then
  echo "standard error of a run in a pipe: '$(cat "$folder/errors")'"
  exit 1
fi

# On a terminal (script gives the program one) the line shows the download and the recognition,
# and is erased before the transcript is printed. A fresh models folder makes it download again.
export XDG_DATA_HOME="$folder/data-terminal"
script -qec "$quendra --transcribe $folder/work/talk.wav" /dev/null > "$folder/terminal"
for expected in "Downloading the speech model (Parakeet" "Transcribing" "Hello world again."; do
  if ! grep -q "$expected" "$folder/terminal"; then
    echo "the terminal lacks '$expected':"
    cat -v "$folder/terminal"
    exit 1
  fi
done
if ! grep -q "$(printf '\r\033\\[K')Hello world again\." "$folder/terminal"; then
  echo "the line was not erased before the transcript:"
  cat -v "$folder/terminal"
  exit 1
fi

# Two sets that write one repository are refused before anything is served.
status=0
"$hub_program" --set parakeet --set dictation "$folder/refused" < /dev/null > /dev/null 2> "$folder/refusal" || status=$?
if [ "$status" != 2 ] || ! grep -q "both write" "$folder/refusal"; then
  echo "parakeet and dictation together: exit $status, '$(cat "$folder/refusal")'"
  exit 1
fi

# The dictation set hears its own recording (the one a microphone passes on) through the hub. A
# new hub takes over the scratch descriptor, which ends the first one.
first_folder="$folder"
start_testhub "$hub_program" --set dictation
rm -rf "$first_folder"
export XDG_DATA_HOME="$testhub_folder/data" QUENDRA_MODELS="$testhub_address" QUENDRA_MODELS_FALLBACK="$testhub_address"
transcript="$("$quendra" --transcribe "$testhub_folder/work/dictation.wav" 2> "$testhub_folder/errors" || true)"
if [ "$transcript" != "Hello world again." ]; then
  echo "dictation transcript: '$transcript' $(cat "$testhub_folder/errors")"
  exit 1
fi

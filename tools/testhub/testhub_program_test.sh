#!/bin/sh
# Starts quendra-testhub in a scratch folder, reads the address it prints first, and transcribes
# its recording through it with a models folder of the test's own.
set -eu
hub_program="$1"
quendra="$2"
# A build of only some programs (the sanitizer build) leaves these unbuilt: skipped, not failed.
if [ ! -x "$hub_program" ] || [ ! -x "$quendra" ]; then exit 77; fi
folder="$(mktemp -d)"
trap 'exec 3>&-; wait; rm -rf "$folder"' EXIT
mkfifo "$folder/stdin"
"$hub_program" "$folder/work" < "$folder/stdin" > "$folder/out" 2>&1 &
exec 3> "$folder/stdin"  # the hub serves while this stays open
for _ in $(seq 1 600); do
  [ -s "$folder/out" ] && break
  sleep 0.1
done
address="$(head -n 1 "$folder/out")"
case "$address" in
  http://127.0.0.1:*) ;;
  *) echo "the hub printed no address: $(cat "$folder/out")"; exit 1 ;;
esac
# A models folder of the test's own: the first run downloads through the hub.
export HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_STATE_HOME="$folder/state" \
  XDG_CONFIG_HOME="$folder/config" QUENDRA_MODELS="$address" QUENDRA_MODELS_FALLBACK="$address"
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

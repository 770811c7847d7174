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
transcript="$(env HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_STATE_HOME="$folder/state" \
  XDG_CONFIG_HOME="$folder/config" QUENDRA_MODELS="$address" QUENDRA_MODELS_FALLBACK="$address" \
  "$quendra" --transcribe "$folder/work/talk.wav")"
if [ "$transcript" != "Hello world again." ]; then
  echo "transcript: '$transcript'"
  exit 1
fi

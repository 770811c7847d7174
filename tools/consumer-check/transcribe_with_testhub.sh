#!/bin/sh
# transcribe_with_testhub.sh HUB_PROGRAM CONSUMER...
# Serves the generated Parakeet v3 set with quendra-testhub (a mirror of the product's sets, so
# the package fetches the set rather than making it from the maker's checkpoint) and runs each
# consumer program on the hub's recording, each with a models folder of its own (so each downloads the recognizer);
# each must print the recording's text.
set -eu
hub_program="$1"
shift
. "$(dirname "$0")/../testhub/testhub_session.sh"
start_testhub "$hub_program" --set parakeet-v3
number=0
for consumer in "$@"; do
  number=$((number + 1))
  home="$testhub_folder/home-$number"
  transcript="$(env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    REGISTRY_URL="$testhub_address" "$consumer" "$testhub_folder/work/talk.wav")"
  if [ "$transcript" != "Hello world again." ]; then
    echo "$consumer transcribed: '$transcript'"
    exit 1
  fi
  echo "$consumer transcribed the recording"
done

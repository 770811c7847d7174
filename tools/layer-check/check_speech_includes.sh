#!/bin/sh
# check_speech_includes.sh ROOT DESKTOP_FOLDER...
# Fails, naming each line, when a file of the speech package (ROOT/Velomir, ROOT/TextNorm and the
# folders of ROOT/Platform that are not desktop folders) includes a header of the desktop library (a desktop
# folder, given from ROOT, or its umbrella Platform/PlatformDesktop.hpp), of the application
# (Sources/) or of a desktop toolkit the desktop backends use (Qt, X11, Wayland, AT-SPI,
# PulseAudio). The desktop library links the speech half, never the other way round.
set -eu
if [ "$#" -lt 2 ]; then
  echo "usage: $0 ROOT DESKTOP_FOLDER..." >&2
  exit 2
fi
root="$1"
shift
desktop_folders=""
for folder in "$@"; do
  desktop_folders="${desktop_folders:+$desktop_folders|}$folder"
done
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
forbidden="$include\"($desktop_folders)/|$include\"Platform/PlatformDesktop\\.hpp\"|$include\"Sources/"
forbidden="$forbidden|$include<(Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*>|X11/|wayland-|atspi/|pulse/)"

prune=""
for folder in "$@"; do
  prune="$prune -path $folder -prune -o"
done
cd "$root"
# shellcheck disable=SC2086  # the prune clauses are separate words
found="$(find Velomir TextNorm Platform $prune -path Platform/PlatformDesktop.hpp -prune -o -type f \
  \( -name '*.hpp' -o -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print |
  sort | xargs grep -nHE "$forbidden" || true)"
if [ -n "$found" ]; then
  echo "The speech package includes desktop headers (the desktop library links it, not the reverse):"
  echo "$found"
  exit 1
fi
echo "No file of the speech package includes a desktop header."

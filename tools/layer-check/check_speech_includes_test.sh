#!/bin/sh
# check_speech_includes_test.sh CHECK_SCRIPT
# Runs the check on a scratch tree: clean, it passes; each line of the table below, written into
# it on its own, must make the check fail and name that file.
set -eu
check="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT

write() {  # write FILE LINE...
  mkdir -p "$tree/$(dirname "$1")"
  target="$tree/$1"
  shift
  printf '%s\n' "$@" > "$target"
}
run_check() {
  sh "$check" "$tree" Platform/AppKit Platform/Desktop > "$tree.out" 2>&1
}

write Platform/Foundation/Error.hpp '#pragma once' '#include <string>'
write Platform/AppKit/Menu.hpp '#pragma once' '#include "Platform/Desktop/Model.hpp"' '#include <QtWidgets/QMenu>'
write Platform/Desktop/Model.hpp '#pragma once' '#include "Platform/AppKit/Menu.hpp"'
write Platform/AppKitty/Kit.hpp '#pragma once'
write Platform/PlatformDesktop.hpp '#include "Platform/AppKit/Menu.hpp"'
write Velomir/ASR/Good.cpp '#include "Platform/Foundation/Error.hpp"' '#include "Platform/AppKitty/Kit.hpp"' \
  '// Unlike Platform/AppKit/Menu.hpp, this needs no desktop.' '#include <vector>' '#include <QueueLength.hpp>'
if ! run_check; then
  echo "the check failed on a clean tree:"
  cat "$tree.out"
  exit 1
fi

failures=0
while IFS='|' read -r file line; do
  [ -n "$file" ] || continue
  write "$file" "$line"
  if run_check; then
    echo "not caught: $file: $line"
    failures=$((failures + 1))
  elif ! grep -qF "$file:1:" "$tree.out"; then
    echo "caught but not named: $file: $line"
    cat "$tree.out"
    failures=$((failures + 1))
  fi
  rm "$tree/$file"
done <<'CASES'
Velomir/ASR/Bad.cpp|#include "Platform/AppKit/Menu.hpp"
Platform/Foundation/Bad.hpp|  #  include "Platform/Desktop/Model.hpp"
Platform/CoreML/Bad.cpp|#include "Platform/PlatformDesktop.hpp"
Velomir/Bad.hpp|#include "Sources/Quendra/Shell/App.hpp"
Velomir/VAD/Bad.hpp|#include <QtCore/QString>
Platform/Network/Bad.cpp|#include <QString>
Velomir/Audio/Bad.h|#include <X11/Xlib.h>
Platform/Unicode/Bad.c|#include <wayland-client.h>
Velomir/ModelHub/Bad.cpp|#include <atspi/atspi.h>
Platform/AVFoundation/Bad.cpp|#include <pulse/simple.h>
CASES
rm -f "$tree.out"
[ "$failures" -eq 0 ] && echo "every deliberate desktop include was caught"

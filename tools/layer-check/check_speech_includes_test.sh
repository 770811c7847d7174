#!/bin/sh
# check_speech_includes_test.sh CHECK_SCRIPT
# Runs the check on a scratch tree: clean, it passes; each line of the table below, written into
# it on its own, must make the check fail and name that file.
set -eu
check="$1"
. "$(dirname "$0")/scratch_tree.sh"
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
write TextNorm/lib/Good.cpp '#include "Platform/Unicode/UnicodeText.hpp"'
expect_clean
expect_each_caught <<'CASES'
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
TextNorm/fst/Bad.cpp|#include "Platform/AppKit/Menu.hpp"
CASES
echo "every deliberate desktop include was caught"

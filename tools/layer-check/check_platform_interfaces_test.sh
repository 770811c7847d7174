#!/bin/sh
# check_platform_interfaces_test.sh CHECK_SCRIPT
# Runs the check on a scratch tree: clean, it passes; each line of the table below, written into
# it on its own, must make the check fail and name that file.
set -eu
check="$1"
. "$(dirname "$0")/scratch_tree.sh"
run_check() {
  sh "$check" "$tree" Platform/PulseAudio Platform/Qt Platform/Linux > "$tree.out" 2>&1
}

write Platform/CoreAudio/AudioHardware.hpp '#pragma once' '#include "Platform/Foundation/RunLoop.hpp"'
write Platform/PulseAudio/PulseAudioHardware.hpp '#pragma once' '#include "Platform/CoreAudio/AudioHardware.hpp"'
write Platform/Linux/LinuxSystemSound.cpp '#include "Platform/PulseAudio/PulseAudioHardware.hpp"' \
  '#include "Platform/CoreAudio/AudioHardware.hpp"'
write Platform/Qt/testing/Support.cpp '#include "Platform/PulseAudio/PulseAudioHardware.hpp"'
write Platform/QtLike/Kit.hpp '#pragma once'
write Platform/AppKit/Menu.cpp '#include "Platform/QtLike/Kit.hpp"' \
  '// Drawn by Platform/Qt/QtMenuRenderer.cpp, which this file does not include.'
expect_clean
expect_each_caught <<'CASES'
Platform/CoreAudio/Bad.cpp|#include "Platform/PulseAudio/PulseAudioHardware.hpp"
Platform/AppKit/Bad.hpp|  #  include <Platform/Qt/QtDesktop.hpp>
Platform/CoreAudio/Bad_test.cpp|#include "Platform/Qt/LogindLid.hpp"
Platform/PlatformDesktop.hpp|#include "Platform/Qt/QtDesktop.hpp"
CASES
echo "every deliberate backend include was caught"

#pragma once
// The logger of the streaming session (category "PocketTtsSession"), made on first use.
#include "Velomir/Foundation/AppLogger.hpp"

namespace velomir {
const AppLogger& sessionLogger();
}

#pragma once
// What wake-word listening stands on right now: whether it is in force (switched on or being
// practised) and the router's wake microphone and devices, as the router's texts read them.
#include "Sources/Quendra/Capture/MicRouter.hpp"

namespace quendra {

class Settings;

MicRouter::WakeState wakeListening(const Settings& settings, const MicRouter& router);

}  // namespace quendra

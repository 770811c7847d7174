/*
 * Gathers two settings and four router readings into one WakeState; the initialiser is positional,
 * so its order must follow the fields.
 */
#include "Sources/Quendra/Dictation/WakeListening.hpp"

#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

MicRouter::WakeState wakeListening(const Settings& settings, const MicRouter& router) {
    return {settings.listenTestActive(), router.power(),      router.inputs(),
            settings.headphonesForPower, router.lidClosed(), router.bluetoothHeadsets()};
}

}  // namespace quendra

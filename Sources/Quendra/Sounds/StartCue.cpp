/*
 * Runs through early returns on each tick to decide if the start sound may play, with quietSince
 * as the one value carried to the next tick.
 */
#include "Sources/Quendra/Sounds/StartCue.hpp"

namespace quendra {

bool StartCue::shouldPlay(bool micReady, double elapsed, float level) {
    if (!sound) return false;
    if (*sound == Sound::usual) return micReady;
    if (afterSpeech) return micReady || elapsed >= wakeLatest;
    if (elapsed >= wakeLatest) return true;
    if (!micReady || level >= quietLevel) {
        quietSince.reset();
        return false;
    }
    if (!quietSince) quietSince = elapsed;
    return elapsed - *quietSince >= quietFor;
}

}  // namespace quendra

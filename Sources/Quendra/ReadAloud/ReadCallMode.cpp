/*
 * Decides from plain values whether a headset's input stays open between a dictation and a read,
 * and whether a starting read holds it.
 */
#include "Sources/Quendra/ReadAloud/ReadCallMode.hpp"

namespace quendra::ReadCallMode {

bool bridgesToRead(bool bluetoothHeadset, bool readWarmAsked, bool readPhraseActive) {
    return bluetoothHeadset && readWarmAsked && readPhraseActive;
}

std::optional<HeadsetDictation> headsetDictation(bool bluetoothHeadset, double secondsAgo, bool inputHeld,
                                                 bool listenerOnIt) {
    if (!bluetoothHeadset) return std::nullopt;
    return HeadsetDictation{secondsAgo, inputHeld, listenerOnIt};
}

bool holdsForRead(const std::optional<HeadsetDictation>& last) {
    if (!last) return false;
    // Age counts from 0 to 3 seconds inclusive, and a negative age never does. A dictation 6
    // seconds ago needs the held input or the listener.
    return last->inputHeld || last->listenerOnIt || (last->secondsAgo >= 0 && last->secondsAgo <= kJustDictatedSeconds);
}

}  // namespace quendra::ReadCallMode

#pragma once
// When a Bluetooth headset's microphone is kept open around a read, so the headset stays in call
// mode and its sound is not cut by a switch back to music mode and again into call mode: a
// dictation through the headset that already heard the read phrase keeps its input open until
// the read starts (the bridge); a read that starts while the headset is still in call mode, or
// just after a dictation through it, holds its input for the read. Pure.
#include <optional>

namespace quendra::ReadCallMode {

inline constexpr double kBridgeSeconds = 8;        // from the dictation's end to the read's start
inline constexpr double kReadHoldSeconds = 900;    // the longest read a hold covers
inline constexpr double kJustDictatedSeconds = 3;  // a headset still counts as in call mode

// After a dictation: whether it keeps the headset's input open for the read it asked for.
bool bridgesToRead(bool bluetoothHeadset, bool readWarmAsked, bool readPhraseActive);

// The last dictation made through a Bluetooth headset, seen when a read starts.
struct HeadsetDictation {
    double secondsAgo = 0;      // since it ended
    bool inputHeld = false;     // the bridge still holds its input
    bool listenerOnIt = false;  // the wake listener runs on it
};
// Only a Bluetooth headset's dictation is kept.
std::optional<HeadsetDictation> headsetDictation(bool bluetoothHeadset, double secondsAgo, bool inputHeld,
                                                 bool listenerOnIt);
// When a read starts: whether it holds the headset's input (for up to kReadHoldSeconds).
bool holdsForRead(const std::optional<HeadsetDictation>& last);

}  // namespace quendra::ReadCallMode

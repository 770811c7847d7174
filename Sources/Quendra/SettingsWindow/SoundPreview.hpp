#pragma once
// Lets the user hear a sound style: the chosen style's start sound at once (the sounds play on
// their own queue), and 0.7 s later the stop sound of the style chosen by then, so a second
// choice within that time ends with the newer style's stop. Main loop only; it lives for the run
// (a stop still pending when it goes is dropped).
#include "Platform/Foundation/TimerHandle.hpp"

#include <vector>

namespace foundation {
class MainLoop;
}

namespace quendra {

class Settings;
class Sounds;

class SoundPreview {
public:
    static constexpr double kStopDelay = 0.7;

    SoundPreview(Settings& settings, Sounds& sounds, foundation::MainLoop& loop);
    ~SoundPreview();
    SoundPreview(const SoundPreview&) = delete;
    SoundPreview& operator=(const SoundPreview&) = delete;

    void play();

private:
    Settings& settings_;
    Sounds& sounds_;
    foundation::MainLoop& loop_;
    std::vector<foundation::TimerHandle> stops_;
};

}  // namespace quendra

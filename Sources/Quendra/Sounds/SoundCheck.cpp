/*
 * Plays each start sound beside a silent twin made from the same wave data, runs the main loop for
 * the check delay and compares both positions, so a position that advances without playing cannot
 * pass.
 */
#include "Sources/Quendra/Sounds/SoundCheck.hpp"

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"

namespace quendra {

bool soundCheck(avfoundation::AudioOutput& output, foundation::MainLoop& loop,
                const std::function<void(const std::string& line)>& print) {
    bool passed = true;
    for (SoundStyle style : {SoundStyle::twoThree, SoundStyle::tap}) {
        const auto wave = Sounds::waveData(style, true, false);
        auto played = output.makeWavePlayer(wave);
        auto unplayed = output.makeWavePlayer(wave);
        // Ends the whole check before a line for this style is printed.
        if (!played || !unplayed) return false;
        unplayed->prepareToPlay();
        played->play();
        const double wait = SoundPlayback::checkDelay(played->duration());
        loop.runFor(wait);
        const double playedAt = played->currentTime();
        const bool moved = playedAt > 0;
        const bool stayed = unplayed->currentTime() <= 0;
        print(std::string(foundation::rawValue(style)) + ": played sound moving: " + (moved ? "true" : "false") +
              " (at " + foundation::fixedDecimal(playedAt, 3) + " s after " + foundation::fixedDecimal(wait, 2) +
              " s); never-played sound flagged: " + (stayed ? "true" : "false"));
        // Joined with the earlier result, so a good tap cannot hide a failed twoThree.
        passed = stayed && passed && moved;
        // Both players live until the end of this pass, so the sound can play on after the
        // reading.
        loop.runFor(0.8);
    }
    return passed;
}

}  // namespace quendra

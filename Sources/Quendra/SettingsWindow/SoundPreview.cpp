/*
 * Plays a start sound and leaves its stop sound to a timer, whose handle is kept in stops_ so that
 * the destructor can cancel callbacks that hold a bare this.
 */
#include "Sources/Quendra/SettingsWindow/SoundPreview.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <algorithm>

namespace quendra {

SoundPreview::SoundPreview(Settings& settings, Sounds& sounds, foundation::MainLoop& loop)
    : settings_(settings), sounds_(sounds), loop_(loop) {}

SoundPreview::~SoundPreview() {
    for (const foundation::TimerHandle& stop : stops_) stop.invalidate();
}

void SoundPreview::play() {
    sounds_.playStart(settings_.soundStyle.get(), false, false);
    std::erase_if(stops_, [](const foundation::TimerHandle& stop) { return !stop.isValid(); });
    // The callback needs the handle that postAfter returns only after the callback has been built,
    // so both sides share one heap object that the assignment fills in.
    auto handle = std::make_shared<foundation::TimerHandle>();
    *handle = loop_.postAfter(kStopDelay, [this, handle] {
        handle->invalidate();  // done: the next play forgets it
        sounds_.playStop(settings_.soundStyle.get());
    });
    stops_.push_back(*handle);
}

}  // namespace quendra

#pragma once
// How far the speech model's download has got, for the tray menu's "Getting Ready…" lines: the
// model loads report through observer() on their threads; the menu reads line() on the main loop,
// and is told to update on a change of phase and at most once a second in between.
#include "Sources/Quendra/Transcription/ModelDownloadObserver.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Clock;
class MainLoop;
}  // namespace foundation

namespace quendra {

class SpeechModelDownloadLine {
public:
    // `changed` runs on `mainLoop` while the object lives.
    SpeechModelDownloadLine(foundation::MainLoop& mainLoop, const foundation::Clock& clock, std::function<void()> changed);
    ~SpeechModelDownloadLine();
    SpeechModelDownloadLine(const SpeechModelDownloadLine&) = delete;
    SpeechModelDownloadLine& operator=(const SpeechModelDownloadLine&) = delete;

    // Safe to call from any thread, also after the object is gone.
    ModelDownloadObserver observer() const;
    // "Downloading the speech model (1.1 GB of 2.3 GB)…" while bytes arrive, "Setting up the speech
    // model…" while it is made from what arrived; nothing before the first bytes are known.
    std::optional<std::string> line() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quendra

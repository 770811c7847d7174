#pragma once
// How far the speech model's download has got, for the tray menu's "Getting Ready…" line and the
// setup window: the model loads report through observer() on their threads; the main loop reads
// download() and line(), and is told of a change of phase at once and of new bytes at most once
// a second. The rate is that of the last five seconds' bytes.
#include "Sources/Quendra/Settings/ModelStatus.hpp"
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
    // The bytes of the total and their rate while they arrive, the making of the set from them
    // after, then its load; nothing before the first bytes are known.
    std::optional<ModelDownload> download() const;
    // download() in words (modelDownloadText).
    std::optional<std::string> line() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quendra

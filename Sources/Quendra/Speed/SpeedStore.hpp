#pragma once
// The owner of the speed log. The application's store (`shared`) reads speed-totals.json from the
// application folder once (a missing or undecodable file gives the empty log) and writes the whole
// log after every change, atomically, on its serial queue "speed-totals", from a copy taken on the
// main loop; a file there that does not decode is kept aside as "speed-totals.json.unreadable"
// before it is replaced. A store made with a given log is memory-only: it never touches the disk.
// Main loop only; observers hear of every change at once.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Speed/SpeedLog.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {
class Executor;
}

namespace quendra {

class SideFiles;

class SpeedStore {
public:
    static constexpr const char* kFileName = "speed-totals.json";

    // What the finish knows of a dictation's time: the recording's length as rounded to a tenth
    // of a second, and the waits for recognition and finishing after the key came up.
    struct Timing {
        double recordingLength = 0;
        int64_t recognitionMilliseconds = 0;
        int64_t finishingMilliseconds = 0;
    };

    // Memory-only.
    explicit SpeedStore(SpeedLog log);
    // Reads and writes speed-totals.json through `files`, writing on `queue`.
    SpeedStore(SideFiles& files, std::shared_ptr<foundation::Executor> queue);
    SpeedStore(const SpeedStore&) = delete;
    SpeedStore& operator=(const SpeedStore&) = delete;

    // The application's store over SideFiles::shared(), made on first use.
    static SpeedStore& shared();

    const SpeedLog& log() const { return log_; }
    bool saves() const { return files_ != nullptr; }

    // Files one delivered dictation under its week (nothing when the text counts no word), then
    // saves. The seconds are the recording's, or the speaking seconds when above 0 and shorter;
    // the waits, negative taken as 0, add up.
    void record(std::string_view text, const Timing& timing, std::optional<double> speakingSeconds,
                foundation::Date now = std::chrono::system_clock::now());
    // Starts again from zero (no start date, no weeks) and saves.
    void reset();
    // Writes a copy of the log on the queue; nothing for a memory-only store.
    void save();

    [[nodiscard]] foundation::Subscription subscribe(std::function<void(const SpeedLog&)> changed);

    // The log a file's text holds; nothing when it is no JSON or does not decode.
    static std::optional<SpeedLog> decode(const std::string& text);

private:
    void publish();

    SpeedLog log_;
    SideFiles* files_ = nullptr;
    std::shared_ptr<foundation::Executor> queue_;
    foundation::ObserverList<SpeedLog> observers_;
};

}  // namespace quendra

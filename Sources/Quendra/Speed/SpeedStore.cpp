/*
 * Keeps the speed log in memory and takes each change through the same steps: alter log_, notify
 * observers, then queue a write of the whole log. Word counting and the choice of seconds are left
 * to YourSpeed. Without files_ the last step does nothing, so memory-only and file-backed stores
 * share one path.
 */
#include "Sources/Quendra/Speed/SpeedStore.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Speed/SpeedCounting.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quendra {

SpeedStore::SpeedStore(SpeedLog log) : log_(std::move(log)) {}

SpeedStore::SpeedStore(SideFiles& files, std::shared_ptr<foundation::Executor> queue)
    : files_(&files), queue_(std::move(queue)) {
    // Missing, unreadable (moved aside) or not decoding: the empty log, and the next save writes
    // the file (keeping one that does not decode aside first).
    try {
        const AppFileRead read = readAppFile(files.folder() / kFileName, kStateFileMaximumBytes, "The speaking speed totals");
        if (read.outcome == AppFileRead::Outcome::read) log_ = decode(read.text).value_or(SpeedLog{});
    } catch (const std::exception&) {
        log_ = {};  // out of memory decoding it
    }
}

SpeedStore& SpeedStore::shared() {
    static SpeedStore store(SideFiles::shared(), foundation::systemDispatcher().makeSerialQueue("speed-totals"));
    return store;
}

std::optional<SpeedLog> SpeedStore::decode(const std::string& text) {
    try {
        return SpeedLog::fromJSON(nlohmann::json::parse(text));
    } catch (const std::bad_alloc&) {
        // Passed on so that running out of memory is not mistaken for text that does not decode;
        // the constructor catches it.
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void SpeedStore::record(std::string_view text, const Timing& timing, std::optional<double> speakingSeconds,
                        foundation::Date now) {
    const YourSpeed::Count counted = YourSpeed::wordCount(text);
    // Leaves before log_ changes, so observers hear nothing and no write is queued.
    if (counted.count < 1) return;
    const double recording = YourSpeed::recordingSeconds(timing.recordingLength, speakingSeconds);
    // Each wait is clamped before adding, so a negative one cannot shorten the other: 450 and -50
    // ms give 0.45 s.
    const double waiting = double(std::max<int64_t>(timing.recognitionMilliseconds, 0) +
                                  std::max<int64_t>(timing.finishingMilliseconds, 0)) / 1000;
    log_.add(counted.unit, counted.count, 1, now, speedCalendar(), recording, waiting);
    publish();
    save();
}

void SpeedStore::reset() {
    log_ = {};
    publish();
    save();
}

void SpeedStore::save() {
    if (!files_) return;
    // The task holds its own copy and not this store, so later changes cannot alter a pending
    // write; files must outlive the queued tasks.
    queue_->post([files = files_, copy = log_] { files->saveJSON(copy, kFileName); });
}

foundation::Subscription SpeedStore::subscribe(std::function<void(const SpeedLog&)> changed) {
    return observers_.subscribe(std::move(changed), foundation::Delivery::immediate);
}

void SpeedStore::publish() { observers_.notify(log_); }

}  // namespace quendra

#pragma once
// What a read that waits for the natural reading voice asks of the voice's download state: the
// state after a look at the disk, a waiter called once when the wait ends, a progress watcher,
// a download asked for by the read and the bar's text while it waits. The reading voice's owner
// implements it on the main loop; every call comes from the main loop.
#include "Platform/Foundation/UUID.hpp"

#include <functional>
#include <string>

namespace quendra {

class ReadingVoiceWait {
public:
    enum class State { downloading, notInstalled, queued, failed, installed };

    virtual ~ReadingVoiceWait() = default;
    // Brings the state in line with the disk (a download under way or queued is left alone).
    virtual void refreshInstalled() = 0;
    virtual State state() const = 0;
    // The fraction downloaded while downloading; 0 otherwise.
    virtual double downloadFraction() const = 0;
    // Called once: true when the voice is ready, false when its download failed or was cancelled.
    virtual void addWaiter(std::function<void(bool ready)> waiter) = 0;
    // Called with each new fraction until the wait ends.
    virtual void addProgressWatcher(foundation::UUID key, std::function<void(double fraction)> watcher) = 0;
    // Starts the download now (not after the speech model); `reason` goes into the log.
    virtual void requestDownload(const std::string& reason) = 0;
    // "Getting the reading voice ready… 42%".
    virtual std::string readyText(double fraction) const = 0;
};

}  // namespace quendra

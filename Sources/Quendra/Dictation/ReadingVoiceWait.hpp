#pragma once
// What a read that waits for the natural reading voice asks of the voice's download state: the
// state after a look at the disk, a waiter called once when the wait ends, a progress watcher
// and a download asked for by the read. `ReadingVoiceLink` answers it with ReadAloud's
// ReadingVoice; tests move a scripted one on. Main loop only.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"

#include <functional>
#include <string>

namespace quendra {

class ReadingVoiceWait {
public:
    using State = ReadingVoice::State;

    virtual ~ReadingVoiceWait() = default;
    // Brings the state in line with the disk (a download under way or queued is left alone).
    virtual void refreshInstalled() = 0;
    virtual State state() const = 0;
    // Called once: true when the voice is ready, false when its download failed or was cancelled.
    virtual void addWaiter(std::function<void(bool ready)> waiter) = 0;
    // Called with each new fraction until the wait ends.
    virtual void addProgressWatcher(const foundation::UUID& key, std::function<void(double fraction)> watcher) = 0;
    // Starts the download now (not after the speech model); `reason` goes into the log.
    virtual void requestDownload(const std::string& reason) = 0;
};

class ReadingVoiceLink final : public ReadingVoiceWait {
public:
    explicit ReadingVoiceLink(ReadingVoice& voice) : voice_(voice) {}
    void refreshInstalled() override { voice_.refreshInstalled(); }
    State state() const override { return voice_.state(); }
    void addWaiter(std::function<void(bool ready)> waiter) override { voice_.addWaiter(std::move(waiter)); }
    void addProgressWatcher(const foundation::UUID& key, std::function<void(double fraction)> watcher) override {
        voice_.addProgressWatcher(key, std::move(watcher));
    }
    void requestDownload(const std::string& reason) override { voice_.requestDownload(false, reason); }

private:
    ReadingVoice& voice_;
};

}  // namespace quendra

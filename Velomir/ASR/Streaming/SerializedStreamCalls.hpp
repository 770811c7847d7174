#pragma once
// How a streaming recognizer serializes its public calls: each call's work runs under one lock,
// and the transcript callbacks the work queued run after the lock has been released (in order,
// on the calling thread), also when the work failed; so a callback may call back into the
// recognizer.
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velomir {

class SerializedStreamCalls {
public:
    template <typename Work>
    void run(Work&& work) {
        std::unique_lock lock(mutex_);
        auto deliver = [&] {
            auto due = std::move(pending_);
            pending_.clear();
            lock.unlock();
            for (const auto& [callback, transcript] : due) callback(transcript);
        };
        try {
            work();
        } catch (...) {
            deliver();
            throw;
        }
        deliver();
    }

    // From inside run's work only: `callback` hears `transcript` once the lock is released.
    void queue(StreamingTranscriptCallback callback, std::string transcript) {
        pending_.emplace_back(std::move(callback), std::move(transcript));
    }

    // For the short reads and writes that call no callback.
    std::unique_lock<std::mutex> lock() const { return std::unique_lock(mutex_); }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<StreamingTranscriptCallback, std::string>> pending_;
};

}  // namespace velomir

#include "Sources/Quendra/Hotkey/ListenerInput.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <algorithm>
#include <chrono>
#include <string>

namespace quendra {

ListenerInput::ListenerInput(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher)
    : hardware_(hardware), clock_(dispatcher.clock()), callbacks_(dispatcher.makeSerialQueue("Quendra.listener.audio")) {}

ListenerInput::~ListenerInput() { close(); }

void ListenerInput::reset() {
    std::lock_guard lock(lock_);
    produced_ = 0;
    ignoreThrough_ = 0;
    recent_ = {};
    pending_.clear();
}

void ListenerInput::open(const MicInput& microphone, std::shared_ptr<Chunks> chunks) {
    close();
    reset();
    {
        std::lock_guard lock(lock_);
        chunks_ = std::move(chunks);
    }
    coreaudio::InputFormat format;
    format.framesPerBuffer = kChunk;
    auto opened = hardware_.openInput(microphone.uid, format, *callbacks_, [this](std::span<const float> samples) {
        takeBuffer(samples, clock_.now());
    });
    int32_t status = opened.status;
    if (status == 0 && opened.queue) status = opened.queue->start();
    std::string line = "listen test: started on " + microphone.name;
    if (status != 0 || !opened.queue) {
        line += " FAILED (OSStatus " + std::to_string(status) + ")";
        if (opened.queue) opened.queue->stop();
    } else {
        queue_ = std::move(opened.queue);
    }
    appLog(line);
}

void ListenerInput::close() {
    if (queue_) {
        queue_->stop();
        queue_.reset();
    }
    std::lock_guard lock(lock_);
    chunks_.reset();
}

void ListenerInput::takeBuffer(std::span<const float> samples, foundation::Date now) {
    if (samples.empty()) return;
    std::vector<std::vector<float>> cut;
    std::shared_ptr<Chunks> chunks;
    {
        std::lock_guard lock(lock_);
        recent_.append(samples, now);
        pending_.insert(pending_.end(), samples.begin(), samples.end());
        size_t used = 0;
        while (pending_.size() - used >= size_t(kChunk)) {
            cut.emplace_back(pending_.begin() + long(used), pending_.begin() + long(used + kChunk));
            used += kChunk;
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(used));
        produced_ += (long long)cut.size();
        chunks = chunks_;
    }
    if (!chunks) return;
    for (auto& chunk : cut) chunks->send(std::move(chunk));
}

foundation::Date ListenerInput::now() const { return clock_.now(); }

long long ListenerInput::produced() const {
    std::lock_guard lock(lock_);
    return produced_;
}

size_t ListenerInput::pendingSamples() const {
    std::lock_guard lock(lock_);
    return pending_.size();
}

int ListenerInput::ignoreThrough() const {
    std::lock_guard lock(lock_);
    return ignoreThrough_;
}

void ListenerInput::ignoreSoFar() {
    std::lock_guard lock(lock_);
    ignoreThrough_ = int(produced_);
}

WakeAudio::Ring ListenerInput::recentAudio() const {
    std::lock_guard lock(lock_);
    return recent_;
}

std::optional<double> ListenerInput::audioLag(long long processed, foundation::Date now) const {
    long long produced;
    std::optional<foundation::Date> endAt;
    {
        std::lock_guard lock(lock_);
        produced = produced_;
        endAt = recent_.endAt;
    }
    if (!endAt || produced <= 0) return std::nullopt;
    const double behind = std::chrono::duration<double>(now - *endAt).count();
    return behind + double(std::max(produced - processed, 0LL)) * kChunk / 16000.0;
}

}  // namespace quendra

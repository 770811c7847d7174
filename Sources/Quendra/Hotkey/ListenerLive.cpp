// The live wake listener: its own microphone, its worker on a thread of its own, the owner's
// closures run on the owner's main loop, and what a dictation reads of it under its lock.
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/ListenerInput.hpp"

#include <condition_variable>

namespace quendra {

// One call of the worker's on the owner's thread.
struct Listener::OwnerCall {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool givenUp = false;  // a stop no longer waits for it
};

Listener::Listener() = default;

Listener::Listener(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher)
    : input_(std::make_unique<ListenerInput>(hardware, dispatcher)), owner_(&dispatcher.mainLoop()) {}

Listener::~Listener() { stop(); }

bool Listener::onOwner(std::function<void()> work) {
    if (!owner_) {
        work();
        return true;
    }
    auto call = std::make_shared<OwnerCall>();
    {
        std::lock_guard guard(callLock_);
        if (stopping_) return false;
        waiting_ = call;
    }
    owner_->post([call, work = std::move(work)] {
        {
            std::lock_guard guard(call->lock);
            if (call->givenUp) return;
        }
        work();
        {
            std::lock_guard guard(call->lock);
            call->done = true;
        }
        call->changed.notify_all();
    });
    bool done;
    {
        std::unique_lock guard(call->lock);
        call->changed.wait(guard, [&] { return call->done || call->givenUp; });
        done = call->done;
    }
    std::lock_guard guard(callLock_);
    if (waiting_ == call) waiting_.reset();
    return done;
}

void Listener::start(const std::string& phrase, const std::optional<MicInput>& microphone,
                     DetectorLoader loadDetector) {
    if (running_ || !input_) return;
    if (!microphone) {
        appLog("listen test: paused: no microphone the wake word can use (lid closed, headphones kept off, or none connected)");
        return;
    }
    running_ = true;
    deviceUID_ = microphone->uid;
    deviceName_ = microphone->name;
    {
        std::lock_guard guard(lock_);
        lastWake_ = {};
    }
    stopping_ = false;
    chunks_ = std::make_shared<Chunks>(ListenerInput::kQueuedChunks);
    resetStats();
    if (!loadDetector) loadDetector = voiceDetectorLoader();
    worker_ = std::thread([this, chunks = chunks_, phrase, loadDetector = std::move(loadDetector)] {
        runWorker(*chunks, phrase, loadDetector);
    });
    input_->open(*microphone, chunks_);
}

void Listener::stop() {
    if (!running_) return;
    running_ = false;
    closeInput();
    std::shared_ptr<OwnerCall> waiting;
    {
        std::lock_guard guard(callLock_);
        stopping_ = true;
        waiting = std::move(waiting_);
    }
    if (waiting) {
        {
            std::lock_guard guard(waiting->lock);
            waiting->givenUp = true;
        }
        waiting->changed.notify_all();
    }
    if (chunks_) chunks_->finish();
    if (worker_.joinable()) worker_.join();
    chunks_.reset();
    deviceUID_.reset();  // after the worker, whose log lines name the device
    deviceName_.reset();
    logSummary(true);
}

void Listener::closeInput() {
    if (input_) input_->close();
}

Listener::LastWake Listener::lastWake() const {
    std::lock_guard guard(lock_);
    return lastWake_;
}

void Listener::noteWake(std::optional<long long> audioStart, bool afterSpeech) {
    std::lock_guard guard(lock_);
    lastWake_.audioStart = audioStart;
    lastWake_.afterSpeech = afterSpeech;
}

WakeAudio::Ring Listener::recentAudio() const { return input_ ? input_->recentAudio() : WakeAudio::Ring{}; }

std::optional<double> Listener::silenceBefore(foundation::Date moment) const {
    std::lock_guard guard(lock_);
    return speech_.silenceBefore(moment);
}

void Listener::ignoreSoFar() {
    if (input_) input_->ignoreSoFar();
}

std::optional<double> Listener::audioLag() const {
    if (!input_) return std::nullopt;
    return input_->audioLag(stats_.chunks, input_->now());
}

}  // namespace quendra

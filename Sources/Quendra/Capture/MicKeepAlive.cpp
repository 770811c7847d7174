/*
 * Holds an input open by splitting the work in two: the main loop side records the held device and
 * its timer at once, while opening and closing are posted to the serial audio queue. Posted jobs
 * take the shared state through a weak pointer and do nothing once it is gone. A failed open is
 * reported back to the main loop, which then drops the hold and its timer.
 */
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

namespace quendra {

// What the `audio` queue owns.
struct MicKeepAlive::Shared {
    coreaudio::AudioHardware* hardware = nullptr;
    foundation::Executor* callbacks = nullptr;  // owned by the keep-alive, which outlives this
    std::string label, purpose;
    std::unique_ptr<coreaudio::AudioInputQueue> queue;  // touched only on `audio`
};

MicKeepAlive::MicKeepAlive(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher, std::string label,
                           std::string purpose)
    : dispatcher_(dispatcher), callbacks_(dispatcher.makeSerialQueue("Quendra.keepalive.audio")),
      audio_(dispatcher.makeSerialQueue("Quendra.keepalive")), shared_(std::make_shared<Shared>()),
      self_(std::make_shared<MicKeepAlive*>(this)) {
    shared_->hardware = &hardware;
    shared_->callbacks = callbacks_.get();
    shared_->label = std::move(label);
    shared_->purpose = std::move(purpose);
}

// Work still queued holds the shared state weakly: whatever is open closes with it here.
MicKeepAlive::~MicKeepAlive() { timer_.invalidate(); }

std::string MicKeepAlive::windowText(double seconds) {
    return seconds >= 60 ? foundation::fixedDecimal(seconds / 60, 0) + " min" : foundation::fixedDecimal(seconds, 0) + " s";
}

void MicKeepAlive::hold(const std::string& deviceUID, const std::string& name, double seconds) {
    if (deviceUID_ != deviceUID) {
        // Must come before the new uid is stored, since release clears deviceUID_. Its closing job
        // is also queued ahead of the opening job below, so the first device closes before the
        // second opens.
        release("another mic");
        deviceUID_ = deviceUID;
        std::weak_ptr<MicKeepAlive*> weak = self_;
        foundation::MainLoop* main = &dispatcher_.mainLoop();
        audio_->post([owner = std::weak_ptr<Shared>(shared_), weak, main, deviceUID, name, seconds] {
            auto shared = owner.lock();
            if (!shared) return;
            const std::string& label = shared->label;
            appLog(label + ": opening " + name);
            coreaudio::InputFormat format{16000, 1, framesPerBuffer};
            auto opened = shared->hardware->openInput(deviceUID, format, *shared->callbacks, [](std::span<const float>) {});
            int32_t status = opened.status;
            // Opening and starting can each fail; both end in the one status tested below.
            if (status == 0 && opened.queue) status = opened.queue->start();
            if (status != 0) {
                if (opened.queue) opened.queue->stop();
                shared->queue.reset();
                // deviceUID_ and the timer belong to the main loop, so the audio queue does not
                // touch them itself. The weak pointer covers a keep-alive destroyed in the
                // meantime.
                main->post([weak, deviceUID] {
                    if (auto self = weak.lock()) (*self)->forget(deviceUID);
                });
                appLog(label + ": couldn't keep " + name + " open (OSStatus " + std::to_string(status) + ")");
                return;
            }
            shared->queue = std::move(opened.queue);
            appLog(label + ": " + name + " open for " + windowText(seconds) + " " + shared->purpose);
        });
    }
    // Runs for a repeated hold of the same device too: the old timer is cancelled and the window
    // counts from now.
    timer_.invalidate();
    std::weak_ptr<MicKeepAlive*> weak = self_;
    timer_ = dispatcher_.mainLoop().postAfter(seconds, [weak] {
        if (auto self = weak.lock()) (*self)->release("window ended");
    });
}

void MicKeepAlive::release(const std::string& reason) {
    timer_.invalidate();
    timer_ = {};
    // With nothing held no job is posted, so the first hold closes and logs nothing.
    if (!deviceUID_) return;
    deviceUID_.reset();
    audio_->post([owner = std::weak_ptr<Shared>(shared_), reason] {
        auto shared = owner.lock();
        // The queue is empty when the open failed, in which case there is nothing to stop or log.
        if (!shared || !shared->queue) return;
        shared->queue->stop();
        shared->queue.reset();
        appLog(shared->label + ": closed (" + reason + ")");
    });
}

void MicKeepAlive::forget(const std::string& failedUID) {
    // The report may arrive after another device was taken; comparing uids keeps it from ending
    // that newer hold.
    if (deviceUID_ != failedUID) return;
    timer_.invalidate();
    timer_ = {};
    deviceUID_.reset();
}

}  // namespace quendra

#include "Velomir/ModelHub/ProgressEmitter.hpp"

#include <algorithm>

namespace velomir {

std::shared_ptr<ProgressEmitter::Stream> ProgressEmitter::stream() {
    std::lock_guard lock(mutex_);
    if (stream_) return stream_;
    stream_ = std::make_shared<Stream>();
    isActive_ = true;
    stream_->send(0.0);
    return stream_;
}

void ProgressEmitter::report(double value) {
    std::lock_guard lock(mutex_);
    if (isActive_ && stream_) stream_->send(std::clamp(value, 0.0, 1.0));
}

void ProgressEmitter::finish() {
    std::lock_guard lock(mutex_);
    if (!isActive_) return;
    if (stream_) {
        stream_->send(1.0);
        stream_->finish();
    }
    stream_.reset();
    isActive_ = false;
}

void ProgressEmitter::fail(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    if (stream_) stream_->fail(std::move(error));
    stream_.reset();
    isActive_ = false;
}

bool ProgressEmitter::isActive() const {
    std::lock_guard lock(mutex_);
    return isActive_;
}

}  // namespace velomir

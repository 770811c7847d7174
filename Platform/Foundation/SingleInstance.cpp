#include "Platform/Foundation/SingleInstance.hpp"

namespace foundation {

MemoryInstanceChannel::MemoryInstanceChannel(std::shared_ptr<MemoryInstanceRegistry> registry)
    : registry_(std::move(registry)) {}

MemoryInstanceChannel::~MemoryInstanceChannel() {
    if (registry_->running_ == this) registry_->running_ = nullptr;
}

bool MemoryInstanceChannel::claim() {
    if (registry_->running_ && registry_->running_ != this) return false;
    registry_->running_ = this;
    return true;
}

bool MemoryInstanceChannel::sendToRunningInstance(const std::vector<std::string>& arguments) {
    auto* running = registry_->running_;
    if (!running || running == this || !running->handler_) return false;
    running->handler_(arguments);
    return true;
}

void MemoryInstanceChannel::onArguments(std::function<void(const std::vector<std::string>&)> handler) {
    handler_ = std::move(handler);
}

}  // namespace foundation

/*
 * Plays the handover between instances inside one process: channels share a registry that points
 * at the holder of the role, and a send calls that holder's handler directly, before returning.
 */
#include "Platform/Foundation/SingleInstance.hpp"

namespace foundation {

MemoryInstanceChannel::MemoryInstanceChannel(std::shared_ptr<MemoryInstanceRegistry> registry,
                                             std::optional<int32_t> processIdentifier)
    : registry_(std::move(registry)), processIdentifier_(processIdentifier) {}

MemoryInstanceChannel::~MemoryInstanceChannel() {
    // A channel that never won the role must not clear another's.
    if (registry_->running_ == this) registry_->running_ = nullptr;
}

bool MemoryInstanceChannel::claim() {
    // Claiming again while holding the role succeeds.
    if (registry_->running_ && registry_->running_ != this) return false;
    registry_->running_ = this;
    return true;
}

bool MemoryInstanceChannel::sendToRunningInstance(const std::vector<std::string>& arguments) {
    auto* running = registry_->running_;
    if (!running || running == this || !running->handler_) return false;
    running->handler_(arguments, processIdentifier_);
    return true;
}

void MemoryInstanceChannel::onArguments(ArgumentsHandler handler) {
    handler_ = std::move(handler);
}

}  // namespace foundation

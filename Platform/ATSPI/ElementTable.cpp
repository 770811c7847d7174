#include "Platform/ATSPI/ElementTable.hpp"

namespace accessibility {

void ElementTable::touch(Entry& entry, uint64_t id) {
    uses_.erase(entry.use);
    uses_.push_front(id);
    entry.use = uses_.begin();
}

uint64_t ElementTable::add(std::shared_ptr<void> handle) {
    void* object = handle.get();
    if (auto known = byObject_.find(object); known != byObject_.end()) {
        touch(byId_.at(known->second), known->second);
        return known->second;  // `handle` is an extra reference, dropped here
    }
    if (capacity_ > 0 && byId_.size() >= capacity_) {
        const uint64_t oldest = uses_.back();
        uses_.pop_back();
        byObject_.erase(byId_.at(oldest).handle.get());
        byId_.erase(oldest);
    }
    const uint64_t id = nextId_++;
    uses_.push_front(id);
    byId_[id] = Entry{std::move(handle), uses_.begin()};
    byObject_[object] = id;
    return id;
}

void* ElementTable::find(uint64_t id) {
    auto found = byId_.find(id);
    if (found == byId_.end()) return nullptr;
    touch(found->second, id);
    return found->second.handle.get();
}

void ElementTable::clear() {
    byId_.clear();
    byObject_.clear();
    uses_.clear();
}

}  // namespace accessibility

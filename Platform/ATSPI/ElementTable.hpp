#pragma once
// The ids of the elements handed out: each object of the accessibility library gets one id for
// as long as the table holds it (the same object asked again gets the same id), and the table
// keeps the object alive through its handle. The table holds at most `capacity` objects; past
// that the one used longest ago is let go, and its id then names nothing. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>

namespace accessibility {

class ElementTable {
public:
    // Ids below this are the callers' own (the system-wide and application elements).
    static constexpr uint64_t firstId = 16;

    explicit ElementTable(size_t capacity) : capacity_(capacity) {}

    // The id of the object `handle` holds, which is the table's from now on.
    uint64_t add(std::shared_ptr<void> handle);
    // The object of an id, or null when the id names nothing (any more).
    void* find(uint64_t id);
    size_t size() const { return byId_.size(); }
    void clear();

private:
    struct Entry {
        std::shared_ptr<void> handle;
        std::list<uint64_t>::iterator use;
    };
    void touch(Entry& entry, uint64_t id);

    size_t capacity_;
    uint64_t nextId_ = firstId;
    std::map<uint64_t, Entry> byId_;
    std::map<void*, uint64_t> byObject_;
    std::list<uint64_t> uses_;  // most recent first
};

}  // namespace accessibility

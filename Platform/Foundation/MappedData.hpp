#pragma once
// A file's bytes mapped read-only into memory: pages load on demand, nothing is copied. Copies
// share one mapping, which is released with the last of them. The file may be deleted meanwhile.
#include <cstddef>
#include <filesystem>
#include <memory>

namespace foundation {

class MappedData {
public:
    MappedData() = default;
    // Throws Error (POSIX domain) when the file cannot be opened, read or mapped, or is not a
    // regular file (a pipe is refused without waiting for a writer, as checkRegularFile says).
    static MappedData map(const std::filesystem::path& path);

    const std::byte* bytes() const noexcept { return mapping_ ? mapping_->bytes : nullptr; }
    size_t size() const noexcept { return mapping_ ? mapping_->size : 0; }

    // Hands the whole pages of bytes [offset, offset + count) back to the system, which keeps
    // them in its file cache: the next read maps them again. For a reader that passes over a
    // file once, so what it has read does not stay resident in this process.
    void releasePages(size_t offset, size_t count) const noexcept;

private:
    struct Mapping {
        const std::byte* bytes = nullptr;
        size_t size = 0;
        ~Mapping();
    };
    std::shared_ptr<const Mapping> mapping_;
};

// The whole pages of [data, data + bytes), part of a read-only private file mapping, handed back
// to the system: the next read of them maps them from the file again.
void releaseWholePages(const void* data, size_t bytes) noexcept;

}  // namespace foundation

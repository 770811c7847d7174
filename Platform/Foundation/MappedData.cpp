/*
 * Maps a regular file read-only into memory and lets a reader hand back pages it has finished
 * with. The descriptor is needed only while map() checks, measures and maps the file, since a
 * mapping stays valid after its descriptor is closed. From then on the shared Mapping owns the
 * address range and unmaps it when its last holder goes.
 */
#include "Platform/Foundation/MappedData.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

void releaseWholePages(const void* data, size_t bytes) noexcept {
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data), end = begin + bytes;
    // Rounds inward, so a page only partly inside the range is kept. With 4096-byte pages, begin
    // 5000 and end 15000 give first 8192 and last 12288: one page is released.
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize, last = end / pageSize * pageSize;
    // A range inside a single page can give last below first, and the unsigned difference would
    // then wrap to a huge length.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void MappedData::releasePages(size_t offset, size_t count) const noexcept {
    if (!mapping_ || offset >= mapping_->size) return;
    // Clamping against the bytes left, not adding offset and count, keeps a very large count from
    // overflowing.
    releaseWholePages(mapping_->bytes + offset, std::min(count, mapping_->size - offset));
}

MappedData::Mapping::~Mapping() {
    // Null for an empty file or after a failed mmap, when there is no range to unmap.
    if (bytes) ::munmap(const_cast<std::byte*>(bytes), size);
}

MappedData MappedData::map(const std::filesystem::path& path) {
    // Non-blocking, so a pipe without a writer is refused instead of waited on.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) throw Error::posix(errno, "Cannot open " + path.string(), path);
    try {
        checkRegularFile(descriptor, path);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        // Saved first because close may overwrite errno.
        int code = errno;
        ::close(descriptor);
        throw Error::posix(code, "Cannot read the size of " + path.string(), path);
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->size = size_t(info.st_size);
    // An empty file cannot be mapped; it is simply no bytes.
    if (mapping->size > 0) {
        void* address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address == MAP_FAILED) {
            int code = errno;
            ::close(descriptor);
            throw Error::posix(code, "Cannot map " + path.string(), path);
        }
        mapping->bytes = static_cast<const std::byte*>(address);
    }
    ::close(descriptor);
    MappedData data;
    data.mapping_ = std::move(mapping);
    return data;
}

}  // namespace foundation

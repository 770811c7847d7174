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
    // Throws Error (POSIX domain) when the file cannot be opened, read or mapped.
    static MappedData map(const std::filesystem::path& path);

    const std::byte* bytes() const noexcept { return mapping_ ? mapping_->bytes : nullptr; }
    size_t size() const noexcept { return mapping_ ? mapping_->size : 0; }

private:
    struct Mapping {
        const std::byte* bytes = nullptr;
        size_t size = 0;
        ~Mapping();
    };
    std::shared_ptr<const Mapping> mapping_;
};

}  // namespace foundation

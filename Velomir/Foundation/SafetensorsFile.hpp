#pragma once
// The package's one safetensors file: mapped and read tensor by tensor, so that checkpoints of
// gigabytes and an engine's small tables and voices take the same road: no tensor is read until
// asked for, and none is kept. Every entry is checked before any tensor is touched: the header as
// SafetensorsHeader.hpp reads it (bounds, overlaps, gaps and trailing bytes, the header's size),
// then each entry's dtype is one the format names, its element count fits in 64 bits and its
// bytes are exactly that many elements of the dtype. Defects are SafetensorsDefect, which each
// engine words in its own messages; the file system's errors are foundation::Error (a pipe or a
// device is refused without waiting on it). The file must not shrink while it is mapped (a model
// cache's own file).
#include "Platform/Foundation/MappedData.hpp"
#include "Velomir/Foundation/SafetensorsHeader.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

// Bytes per element of a dtype the format names ("F64" 8, "F32" 4, "BF16" 2, "I8" 1, "BOOL" 1,
// "F8_E4M3" 1, ...), or nothing for another text.
std::optional<std::size_t> safetensorsElementBytes(std::string_view dtype);

class SafetensorsFile {
public:
    // Maps `path` and checks its header and every entry.
    explicit SafetensorsFile(const std::filesystem::path& path);
    // The same over bytes already in memory (a pack's file read whole, a fuzzer's input); `path`
    // is then empty.
    explicit SafetensorsFile(std::vector<std::uint8_t> bytes);
    SafetensorsFile(SafetensorsFile&&) noexcept = default;
    SafetensorsFile& operator=(SafetensorsFile&&) noexcept = default;
    SafetensorsFile(const SafetensorsFile&) = delete;
    SafetensorsFile& operator=(const SafetensorsFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // The entries by name.
    const std::map<std::string, SafetensorsTensor>& tensors() const noexcept { return tensors_; }
    // The entry `name`, or nullptr when the file has none.
    const SafetensorsTensor* find(const std::string& name) const;
    // The elements of an entry (the product of its shape; checked to fit).
    static std::int64_t elementCount(const SafetensorsTensor& tensor);

    // An entry's bytes, in place in the mapping (little-endian, as the format stores them).
    std::span<const std::uint8_t> bytes(const SafetensorsTensor& tensor) const;
    // A floating entry ("F32", "F16" or "BF16") as floats, row-major; SafetensorsDefect
    // (notFloating) for another dtype.
    std::vector<float> floats(const SafetensorsTensor& tensor) const;
    // An "I32" entry; SafetensorsDefect (notInteger) for another dtype.
    std::vector<std::int32_t> int32s(const SafetensorsTensor& tensor) const;
    // Hands an entry's pages back to the system once it has been read, so that a pass over the
    // file keeps in memory only the tensor it is at.
    void release(const SafetensorsTensor& tensor) const noexcept;

private:
    void checkEntries();
    std::string nameOf(const SafetensorsTensor& tensor) const;

    std::filesystem::path path_;
    foundation::MappedData mapping_;
    std::vector<std::uint8_t> owned_;  // the bytes given, when not mapped
    std::span<const std::uint8_t> all_;
    std::map<std::string, SafetensorsTensor> tensors_;
};

}  // namespace velomir

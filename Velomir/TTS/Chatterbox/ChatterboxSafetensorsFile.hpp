#pragma once
// A safetensors file of the Chatterbox engines (tables, voices) read whole, over the package's
// safetensors reader, its tensors handed out as float lists, integer lists or row-major tables.
// Every defect is ChatterboxError::malformedAsset in the engines' words ("<file>: truncated
// header", "tensor 'x': unsupported dtype BF16", ...); the JSON parser's and the file system's
// errors pass through unchanged.
#include "Velomir/Foundation/SafetensorsHeader.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace velomir {

// A row-major table of floats: row r is values[r × cols, (r + 1) × cols).
struct ChatterboxTable {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::vector<float> values;
    std::span<const float> row(std::int64_t r) const {
        return std::span<const float>(values).subspan(static_cast<std::size_t>(r * cols),
                                                      static_cast<std::size_t>(cols));
    }
    bool operator==(const ChatterboxTable&) const = default;
};

class ChatterboxSafetensorsFile {
public:
    // Far above the engines' tables (about 100 MB of floats) and voices.
    static constexpr std::uintmax_t maximumFileBytes = std::uintmax_t(1) << 30;

    // Reads and checks the file; `<file>` in the messages is its last path component. A pipe, a
    // device or a file past maximumFileBytes is refused before it is read (foundation::Error).
    explicit ChatterboxSafetensorsFile(const std::filesystem::path& url);
    // The same over bytes already read.
    ChatterboxSafetensorsFile(std::vector<std::uint8_t> data, const std::string& fileName);

    const SafetensorsTensor& entry(const std::string& name) const;
    // An "F32" or "F16" tensor (F16 widened in one bulk conversion); malformedAsset when a value
    // is not a finite number.
    std::vector<float> floats(const std::string& name) const;
    // An "I32" tensor.
    std::vector<std::int32_t> int32s(const std::string& name) const;
    // A float tensor as a table: leading ones dropped, cols the last dimension left (1 when
    // none), rows the product of the others.
    ChatterboxTable table(const std::string& name) const;

    const std::map<std::string, SafetensorsTensor>& entries() const noexcept { return entries_; }

private:
    std::span<const std::uint8_t> bytesOf(const SafetensorsTensor& tensor) const;
    std::vector<std::uint8_t> data_;
    std::map<std::string, SafetensorsTensor> entries_;
};

}  // namespace velomir

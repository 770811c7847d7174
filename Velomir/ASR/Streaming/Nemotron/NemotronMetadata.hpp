#pragma once
// The top-level object of a Nemotron model folder's metadata.json, read leniently: a value is
// taken only when it has the type asked for (a JSON number with an integral value within the
// 64-bit range for an integer, an array of such numbers, an object whose values are such
// numbers); anything else reads as missing, and the configurations fall back to their defaults.
// Booleans and strings are never numbers.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class NemotronMetadata {
public:
    // Larger files are refused before they are read: a model's metadata is a few hundred bytes.
    static constexpr std::uintmax_t kMaxBytes = 1 << 20;

    // Throws the file's read error and the JSON parser's error unchanged, and
    // ASRError::processingFailed with `notAnObjectMessage` when the top-level value is no object
    // (or with the size when the file is over kMaxBytes).
    NemotronMetadata(const std::filesystem::path& file, const std::string& notAnObjectMessage);
    ~NemotronMetadata();
    NemotronMetadata(const NemotronMetadata&) = delete;
    NemotronMetadata& operator=(const NemotronMetadata&) = delete;

    std::optional<std::int64_t> integer(std::string_view key) const;
    std::int64_t integer(std::string_view key, std::int64_t fallback) const {
        return integer(key).value_or(fallback);
    }
    std::optional<std::vector<std::int64_t>> integers(std::string_view key) const;
    std::optional<std::map<std::string, std::int64_t>> integerDictionary(std::string_view key) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

}  // namespace velomir

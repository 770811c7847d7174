#pragma once
// A MeCab-format dictionary compiled ahead of time: four little-endian files in one folder,
// sys.dic and unk.dic (a 72-byte header, a double array of 8-byte units, 16-byte token records,
// NUL-ended feature strings), char.bin (category names, then one class word per code point
// U+0000 ... U+FFFE) and matrix.bin (L, R, then L·R signed 16-bit connection costs). The files are
// mapped read-only and read in place; every read is bounded by the mapped size, so a damaged file
// yields fewer results, never a read outside it. Validation failures are
// KokoroAneError::modelNotLoaded with the reason as the name; immutable once loaded.
#include "Platform/Foundation/MappedData.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velomir {

class JapaneseMecabDictionary {
public:
    struct Entry {
        int64_t byteLength = 0;
        int64_t leftID = 0;
        int64_t rightID = 0;
        int64_t cost = 0;
        int64_t featureOffset = 0;
        bool operator==(const Entry&) const = default;
    };

    struct CharInfo {
        uint32_t type = 0;  // bit k: the character belongs to category k
        int64_t defaultType = 0;
        int64_t length = 0;
        bool group = false;
        bool invoke = false;
    };

    // One of sys.dic and unk.dic.
    class Lexicon {
    public:
        // Validates the header (the name, such as "sys.dic", goes into the messages).
        Lexicon(foundation::MappedData data, std::string_view name);

        // Every key that is a prefix of bytes[start, end), shortest first: (value, key length).
        std::vector<std::pair<uint32_t, int64_t>> commonPrefixSearch(std::string_view bytes, size_t start,
                                                                     size_t end) const;
        std::vector<Entry> lookup(std::string_view bytes, size_t start, size_t end) const;
        std::vector<Entry> exactLookup(std::string_view key) const;
        // Fields 1, 2 and 3 of the feature string; "*" and missing fields read empty.
        std::array<std::string, 3> features(int64_t featureOffset) const;

        int64_t leftSize() const { return leftSize_; }
        int64_t rightSize() const { return rightSize_; }

    private:
        int32_t base(uint64_t unit) const;
        uint32_t check(uint64_t unit) const;

        foundation::MappedData data_;
        int64_t dartsUnits_ = 0;
        int64_t tokensOffset_ = 0;
        int64_t tokenCount_ = 0;
        int64_t featuresOffset_ = 0;
        int64_t featuresLength_ = 0;
        int64_t leftSize_ = 0;
        int64_t rightSize_ = 0;
    };

    // Loads sys.dic, unk.dic, char.bin and matrix.bin from the folder, failing on the first error.
    explicit JapaneseMecabDictionary(const std::filesystem::path& folder);

    // Checks one downloaded Japanese asset by its file name; throws on a damaged file.
    static void validateAsset(std::string_view name, const std::filesystem::path& path);

    const Lexicon& system() const { return system_; }
    const Lexicon& unknown() const { return unknown_; }
    const std::vector<std::string>& categoryNames() const { return categoryNames_; }
    CharInfo charInfo(char32_t c) const;
    // Cost of a word with right context r followed by one with left context l; 0 outside the matrix.
    int64_t connectionCost(int64_t r, int64_t l) const;
    int64_t leftSize() const { return leftSize_; }
    int64_t rightSize() const { return rightSize_; }

private:
    Lexicon system_;
    Lexicon unknown_;
    foundation::MappedData charData_;
    std::vector<std::string> categoryNames_;
    int64_t charMapOffset_ = 0;
    foundation::MappedData matrix_;
    int64_t leftSize_ = 0;
    int64_t rightSize_ = 0;
};

}  // namespace velomir

#pragma once
// The pinyin dictionaries of the Mandarin front end, read from two downloaded files of records
// (little-endian, no header, UTF-8 text without terminator):
//   pinyin_single.bin:  scalar u32, count u8, count × (length u8, bytes)
//   pinyin_phrases.bin: key length u16, key bytes, count u8, count × (length u8, bytes)
// Each reading is one tone-marked pinyin syllable; a character's first reading is its default.
// A later record replaces an earlier one of the same key. Every length is checked against the
// bytes left before it is read. Immutable once built; copies share the maps.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class MandarinPinyinDict {
public:
    using Phrases = std::unordered_map<std::string, std::vector<std::string>>;
    using Singles = std::unordered_map<std::uint32_t, std::vector<std::string>>;

    // "Mandarin G2P dict <part> is truncated"; part() names where the file ends too early or
    // does not decode ("singles pinyin payload", "phrases utf8", ...).
    class LoadError : public std::runtime_error {
    public:
        static LoadError truncated(std::string part);
        const std::string& part() const noexcept { return part_; }

    private:
        explicit LoadError(std::string part);
        std::string part_;
    };

    // The largest file of either kind read.
    static constexpr std::uintmax_t maximumFileBytes = 64u << 20;

    static Singles loadSingles(std::string_view bytes);
    static Phrases loadPhrases(std::string_view bytes);
    // Reads the singles file, then the phrases file; file errors pass through unchanged.
    static MandarinPinyinDict load(const std::filesystem::path& singlesFile, const std::filesystem::path& phrasesFile);

    MandarinPinyinDict(Phrases phrases, Singles singles);

    const Phrases& phrases() const noexcept { return tables_->phrases; }
    const Singles& singles() const noexcept { return tables_->singles; }
    // Characters of the longest phrase key, at least 1.
    int maxPhraseCharCount() const noexcept { return tables_->maxPhraseCharCount; }

private:
    struct Tables {
        Phrases phrases;
        Singles singles;
        int maxPhraseCharCount = 1;
    };
    std::shared_ptr<const Tables> tables_;
};

}  // namespace velomir

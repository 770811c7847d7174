#pragma once
// The user's Mandarin words: each word (one or more characters) maps to tokens, a pinyin syllable
// with a tone digit (zi4) or "@" and Kokoro Mandarin symbols copied as written (@ㄋㄧ3). The
// text form has one word per line, "<word> <token> ...", blank lines and "#" comments skipped.
// Validated whole when built, so a lexicon that exists is valid; every failure is
// KokoroAneError::inputProcessingFailed. Immutable values.
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace velomir {

class MandarinCustomLexicon {
public:
    struct Bopomofo {
        std::string symbols;
        bool operator==(const Bopomofo&) const = default;
    };
    using Token = std::variant<MandarinPinyinNormalizer::Syllable, Bopomofo>;

    struct Match {
        std::size_t length = 0;  // characters
        const std::vector<Token>* tokens = nullptr;
    };

    static constexpr std::uintmax_t maximumFileBytes = 16u << 20;

    static const MandarinCustomLexicon& empty();
    // The characters a bopomofo token may hold (the "v1.1-zh vocab"): those of the symbol tables,
    // the tone digits and the kept punctuation.
    static const std::unordered_set<std::string>& allowedBopomofoCharacters();

    // File errors pass through unchanged.
    static MandarinCustomLexicon load(const std::filesystem::path& file);
    static MandarinCustomLexicon parse(std::string_view text);
    static MandarinCustomLexicon validating(const std::map<std::string, std::vector<std::string>>& words);
    explicit MandarinCustomLexicon(std::unordered_map<std::string, std::vector<Token>> entries = {});

    MandarinCustomLexicon merging(const MandarinCustomLexicon& other) const;
    // The longest word that starts at `start`, matched exactly.
    std::optional<Match> longestMatch(const std::vector<std::string>& characters, std::size_t start) const;

    const std::unordered_map<std::string, std::vector<Token>>& entries() const noexcept { return entries_; }
    std::size_t maxKeyCharCount() const noexcept { return maxKeyCharCount_; }
    std::size_t count() const noexcept { return entries_.size(); }
    bool isEmpty() const noexcept { return entries_.empty(); }
    bool operator==(const MandarinCustomLexicon&) const = default;

private:
    std::unordered_map<std::string, std::vector<Token>> entries_;
    std::size_t maxKeyCharCount_ = 0;
};

}  // namespace velomir

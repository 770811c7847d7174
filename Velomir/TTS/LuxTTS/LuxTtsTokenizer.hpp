#pragma once
// The LuxTTS phoneme vocabulary: reads "tokens.txt" (one "<token>\t<id>" per line) and turns a
// phoneme string, one symbol per Unicode scalar, into the text encoder's ids. Unknown symbols
// are skipped and named in one warning per call. Immutable once read; share it freely.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class LuxTtsTokenizer {
public:
    // The largest tokens.txt read; a vocabulary of phoneme symbols is a few kilobytes.
    static constexpr std::uintmax_t maximumFileBytes = 16u << 20;

    // Throws LuxTtsError::tokenizerFailed: unreadable or oversized file, a malformed line (no
    // tab, no id, an id that is not a whole 32-bit decimal integer), a token twice, no "_".
    explicit LuxTtsTokenizer(const std::filesystem::path& file);
    // The same rules over the text of a tokens.txt.
    static LuxTtsTokenizer fromText(std::string_view text);

    std::vector<std::int32_t> encode(std::string_view phonemes) const;
    // The ids of the tokens found, in order; the others are skipped without a word.
    std::vector<std::int32_t> encode(const std::vector<std::string>& tokens) const;

    // Keys in NFC, so canonically equivalent symbols are one token.
    const std::unordered_map<std::string, std::int32_t>& tokenToId() const noexcept { return tokenToId_; }
    std::int32_t padId() const noexcept { return padId_; }

private:
    LuxTtsTokenizer() = default;
    std::unordered_map<std::string, std::int32_t> tokenToId_;
    std::int32_t padId_ = 0;
};

}  // namespace velomir

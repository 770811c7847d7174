#pragma once
// A per-language pronunciation lexicon the Kokoro engine downloads, "fr_lexicon_cache.json" or
// "es_lexicon_cache.json": one JSON object whose "lower" member (required) and "caseSensitive"
// member map words to arrays of phoneme tokens and whose "hAspire" member lists the French words
// that begin with an aspirated h. Loaded, each pronunciation is its tokens joined; the value is
// immutable and may be shared between threads.
//
// Also the test that lets already romanized or phonetic text pass without normalization.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir {

class KokoroAneLexicon {
public:
    using Pronunciations = std::unordered_map<std::string, std::string>;
    // Larger than any pronunciation lexicon: a bigger file is refused before it is read.
    static constexpr std::uintmax_t maximumFileBytes = 256u << 20;

    // The file as decoded: "lower" is required; a member of another JSON type than below fails
    // the decoding, other members are ignored.
    struct Payload {
        std::unordered_map<std::string, std::vector<std::string>> lower;
        std::optional<std::unordered_map<std::string, std::vector<std::string>>> caseSensitive;
        std::optional<std::vector<std::string>> hAspire;
        // Throws nlohmann::json's errors or std::runtime_error for anything of another shape.
        static Payload decode(std::string_view json);
    };

    // Throws KokoroAneError::inputProcessingFailed("Failed to load lexicon cache <file name>:
    // <why>") when the file cannot be read or decoded; nothing partial is returned.
    static KokoroAneLexicon load(const std::filesystem::path& file);
    static const KokoroAneLexicon& empty();

    explicit KokoroAneLexicon(const Payload& payload);
    KokoroAneLexicon() = default;

    const Pronunciations& lower() const noexcept { return lower_; }
    const Pronunciations& caseSensitive() const noexcept { return caseSensitive_; }
    const std::unordered_set<std::string>& hAspireWords() const noexcept { return hAspireWords_; }

private:
    Pronunciations lower_;
    Pronunciations caseSensitive_;
    std::unordered_set<std::string> hAspireWords_;
};

// Whether some scalar of `text` lies outside the blank, ASCII punctuation and letters, the two
// double angle quotes, U+00C0..U+03FF (Latin with diacritics, IPA, combining marks, Greek), the
// phonetic extensions U+1D00..U+1DBF, U+2010..U+2027 and the single angle quotes. Digits and
// control characters (tab and line breaks too) are outside; an empty text gives false.
bool containsNonLatinScript(std::string_view text);
// The same test under the name the Japanese path gives it.
inline bool containsNonPhonemeCharacters(std::string_view text) { return containsNonLatinScript(text); }

}  // namespace velomir

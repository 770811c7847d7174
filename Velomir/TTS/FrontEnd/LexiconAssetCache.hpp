#pragma once
// The English pronunciation lexicon an English synthesis engine downloads beside its models,
// "us_lexicon_cache.json": an object whose "lower" member maps lower-case words and whose
// "caseSensitive" member maps words as written (capital letters' names among them) to arrays of
// phoneme tokens. The cache reads it once, keeps of every entry only the tokens the engine's
// acoustic model accepts, and hands the two maps to the engine's phonemizer. Calls are
// serialized (one lock); the maps handed out are copies.
#include "Velomir/TTS/FrontEnd/WordPhonemes.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velomir {

struct EnglishLexicons {
    WordPhonemes wordToPhonemes;               // lower-case word -> tokens
    WordPhonemes caseSensitiveWordToPhonemes;  // word as written -> tokens
};

class LexiconAssetCache {
public:
    static constexpr std::string_view fileName = "us_lexicon_cache.json";
    // Larger than any pronunciation lexicon: a bigger file is refused before it is read.
    static constexpr std::uintmax_t maximumFileBytes = 256u << 20;

    // The file's two members. Both are required and must map texts to arrays of texts; other
    // members are ignored. Throws nlohmann::json's errors (or std::runtime_error) otherwise.
    struct CachePayload {
        WordPhonemes lower;
        WordPhonemes caseSensitive;
        static CachePayload decode(std::string_view json);
    };

    // Reads `kokoroDirectory`/us_lexicon_cache.json unless a load already succeeded with a
    // non-empty case-sensitive map, and keeps the entries' tokens that are in `allowedTokens`
    // (an entry left without any stays, with no tokens). Throws TTSError::processingFailed:
    //   "Missing lexicon cache (expected us_lexicon_cache.json)" (the cache unchanged);
    //   "Failed to load lexicon cache: <why>" for a file that cannot be read or decoded (the
    //     cache emptied and not loaded);
    //   "us_lexicon_cache.json had no entries within the allowed token set" when "lower" is empty
    //     (the cache unchanged).
    // Logs "Loaded lexicon cache: <n> entries" at info on success.
    void ensureLoaded(const std::filesystem::path& kokoroDirectory,
                      const std::unordered_set<std::string>& allowedTokens);

    EnglishLexicons lexicons() const;
    WordPhonemes wordToPhonemes() const;
    WordPhonemes caseSensitiveWordToPhonemes() const;
    bool isLoaded() const;

private:
    mutable std::mutex mutex_;
    WordPhonemes wordToPhonemes_;
    WordPhonemes caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
};

}  // namespace velomir

/*
 * Reads a JSON lexicon file into two word tables, keeping just the tokens the caller allows, and
 * hands them out under a mutex. ensureLoaded must succeed before the getters have anything to
 * give; until then the tables are empty. Decoding and the first filtering work on local values, so
 * the shared tables are replaced only once the lower-case table is known to have entries.
 */
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/LexiconJson.hpp"
#include "Velomir/TTS/FrontEnd/TTSError.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

namespace velomir {
namespace {

const AppLogger& lexiconLogger() {
    static const AppLogger shared("LexiconAssetCache");
    return shared;
}

// One required member of the file, or a decoding error naming it.
WordPhonemes decodedMember(const nlohmann::json& document, const char* name) {
    // decode has already checked that the document is an object; in any other JSON value find
    // would report the member as missing.
    const auto member = document.find(name);
    if (member == document.end()) throw std::runtime_error(std::string("the member \"") + name + "\" is missing");
    return decodedWordPhonemes(*member, name);
}

// Every entry under its word, with only the tokens the acoustic model accepts, in order.
WordPhonemes filtered(const WordPhonemes& words, const std::unordered_set<std::string>& allowedTokens) {
    // A word stays even when all its tokens are dropped, then with an empty list. With "h" and "ə"
    // allowed, {"h", "x", "ə"} becomes {"h", "ə"}.
    WordPhonemes kept;
    kept.reserve(words.size());
    for (const auto& [word, tokens] : words) {
        std::vector<std::string> allowed;
        for (const auto& token : tokens)
            if (allowedTokens.contains(token)) allowed.push_back(token);
        kept.emplace(word, std::move(allowed));
    }
    return kept;
}

}  // namespace

LexiconAssetCache::CachePayload LexiconAssetCache::CachePayload::decode(std::string_view json) {
    // Malformed JSON throws here, and ensureLoaded turns it into a TTSError along with the errors
    // below.
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object()) throw std::runtime_error("the lexicon is not a JSON object");
    return {decodedMember(document, "lower"), decodedMember(document, "caseSensitive")};
}

void LexiconAssetCache::ensureLoaded(const std::filesystem::path& kokoroDirectory,
                                     const std::unordered_set<std::string>& allowedTokens) {
    // Held through the file read, so a concurrent caller waits and then finds the tables loaded.
    const std::lock_guard lock(mutex_);
    // A call that returns here ignores its arguments: the token set of the earlier load stays in
    // force. With an empty case-sensitive table the file is read again.
    if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty()) return;
    const auto file = kokoroDirectory / fileName;
    std::error_code error;
    // With the error code passed, a failed file system query doesn't throw and is reported as a
    // missing file.
    if (!std::filesystem::exists(file, error))
        throw TTSError::processingFailed("Missing lexicon cache (expected " + std::string(fileName) + ")");
    CachePayload payload;
    try {
        payload = CachePayload::decode(boundedFileText(file, maximumFileBytes));
    } catch (const std::exception& failure) {
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed(std::string("Failed to load lexicon cache: ") + failure.what());
    }
    auto lower = filtered(payload.lower, allowedTokens);
    if (lower.empty())
        throw TTSError::processingFailed(std::string(fileName) + " had no entries within the allowed token set");
    wordToPhonemes_ = std::move(lower);
    caseSensitiveWordToPhonemes_ = filtered(payload.caseSensitive, allowedTokens);
    isLoaded_ = true;
    lexiconLogger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_.size()) + " entries");
}

EnglishLexicons LexiconAssetCache::lexicons() const {
    // One lock covers both tables, so the pair comes from the same load; calling the two getters
    // below in turn doesn't ensure that.
    const std::lock_guard lock(mutex_);
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

WordPhonemes LexiconAssetCache::wordToPhonemes() const {
    const std::lock_guard lock(mutex_);
    return wordToPhonemes_;
}

WordPhonemes LexiconAssetCache::caseSensitiveWordToPhonemes() const {
    const std::lock_guard lock(mutex_);
    return caseSensitiveWordToPhonemes_;
}

bool LexiconAssetCache::isLoaded() const {
    const std::lock_guard lock(mutex_);
    // True after a load whose case-sensitive table came out empty, though ensureLoaded would still
    // read the file again.
    return isLoaded_;
}

}  // namespace velomir

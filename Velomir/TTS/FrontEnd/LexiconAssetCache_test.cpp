/*
 * Tests drive the lexicon cache through its public calls against fixture folders and files written
 * into a temporary folder. They cover the token filter, the three failure messages and what each
 * failure leaves in the cache. One helper turns a failed load into its message, so a test can
 * compare text instead of catching; another copies a fixture so that its file can be overwritten
 * or removed. The order of calls matters in the failure test, where each step starts from the
 * state the previous one left.
 */
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/TTSError.hpp"
#include "Velomir/TTS/FrontEnd/testdata/FrontEndTestdata.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::frontEndTestdata;
using Tokens = std::vector<std::string>;

const std::unordered_set<std::string> kEveryToken{"h", "ə", "l", "ˈ", "o", "ʊ", "w", "ɜ", "ɹ", "d", "k", "æ", "t",
                                                  "b", "ʌ", "s", "e", "ɪ", "i"};

// The processingFailed message of a failed load, or "" when it loads.
std::string failureOf(LexiconAssetCache& cache, const fs::path& folder,
                      const std::unordered_set<std::string>& allowed = kEveryToken) {
    // Only TTSError is turned into text; an exception of another type leaves this function and
    // fails the calling test.
    try {
        cache.ensureLoaded(folder, allowed);
        return "";
    } catch (const TTSError& error) {
        EXPECT_EQ(error.errorCase(), TTSError::Case::processingFailed);
        EXPECT_EQ(std::string(error.what()), "Processing failed: " + error.message());
        return error.message();
    }
}

fs::path copyOf(const fs::path& fixture, const fs::path& folder) {
    // Creates nothing and reports no error when the folder exists, as when a test passes the
    // scratch folder itself.
    fs::create_directories(folder);
    fs::copy_file(frontEndTestdata(fixture.string()) / LexiconAssetCache::fileName, folder / LexiconAssetCache::fileName,
                  fs::copy_options::overwrite_existing);
    return folder;
}

TEST(LexiconAssetCache, KeepsOnlyTheAllowedTokensOfEveryEntryAndLogsTheCount) {
    testing::LogCapture log("LexiconAssetCache");
    LexiconAssetCache cache;
    cache.ensureLoaded(frontEndTestdata("lexicon"), {"k", "æ", "t", "ʌ", "s", "e", "ɪ"});
    // Both maps come from one call; the names bind in the order the struct declares them,
    // lower-case map first.
    const auto [lower, caseSensitive] = cache.lexicons();
    EXPECT_TRUE(cache.isLoaded());
    EXPECT_EQ(lower.size(), 5u);
    EXPECT_EQ(lower.at("cat"), (Tokens{"k", "æ", "t"}));  // the stress mark is not allowed
    EXPECT_EQ(lower.at("hello"), Tokens{});                // every token filtered out, the entry stays
    EXPECT_EQ(caseSensitive.at("A"), (Tokens{"e", "ɪ"}));
    EXPECT_EQ(caseSensitive.size(), 26u);
    EXPECT_EQ(log.messages(), (Tokens{"Loaded lexicon cache: 5 entries"}));
}

TEST(LexiconAssetCache, NoSharedTokenStillLoadsEveryEntryEmpty) {
    LexiconAssetCache cache;
    // The entries count whether or not tokens are left, so a set that matches nothing is no
    // failure; a "lower" without entries is.
    cache.ensureLoaded(frontEndTestdata("lexicon-no-letters"), {"none of them"});
    EXPECT_EQ(cache.wordToPhonemes().size(), 3u);
    EXPECT_EQ(cache.wordToPhonemes().at("world"), Tokens{});
}

TEST(LexiconAssetCache, FailuresSayWhatIsWrongAndLeaveOrEmptyTheCacheAsDocumented) {
    testhub::TemporaryFolder scratch;
    LexiconAssetCache cache;
    EXPECT_EQ(failureOf(cache, scratch.path()), "Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_EQ(failureOf(cache, frontEndTestdata("lexicon-empty-lower")),
              "us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_FALSE(cache.isLoaded());

    // A loaded cache with an empty case-sensitive map reads the file at every call: a failing
    // read then empties it, while a missing file or an empty "lower" leave it as it was.
    const auto folder = copyOf("lexicon-no-letters", scratch.path() / "copy");
    EXPECT_EQ(failureOf(cache, folder), "");
    const auto file = folder / LexiconAssetCache::fileName;
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next load reads it.
    std::ofstream(file) << R"({"lower": {}, "caseSensitive": {}})";
    EXPECT_EQ(failureOf(cache, folder), "us_lexicon_cache.json had no entries within the allowed token set");
    EXPECT_TRUE(cache.isLoaded());
    EXPECT_EQ(cache.wordToPhonemes().size(), 3u);
    fs::remove(file);
    EXPECT_EQ(failureOf(cache, folder), "Missing lexicon cache (expected us_lexicon_cache.json)");
    EXPECT_TRUE(cache.isLoaded());

    copyOf("lexicon-missing-member", folder);
    const auto message = failureOf(cache, folder);
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the wording open.
    EXPECT_EQ(message.rfind("Failed to load lexicon cache: ", 0), 0u) << message;
    EXPECT_NE(message.find("caseSensitive"), std::string::npos) << message;
    EXPECT_FALSE(cache.isLoaded());
    EXPECT_TRUE(cache.wordToPhonemes().empty());
}

TEST(LexiconAssetCache, RefusesMalformedFilesOfEveryShape) {
    testhub::TemporaryFolder scratch;
    const std::vector<std::string> documents = {
        "not json",
        "[1, 2]",
        R"({"lower": [], "caseSensitive": {}})",
        R"({"lower": {"cat": "k æ t"}, "caseSensitive": {}})",
        R"({"lower": {"cat": ["k", 7]}, "caseSensitive": {}})",
        R"({"lower": {"cat": ["k"]}, "caseSensitive": {"A": null}})",
    };
    for (const auto& document : documents) {
        std::ofstream(scratch.path() / LexiconAssetCache::fileName) << document;
        // A new cache for each document keeps one failure from influencing the next.
        LexiconAssetCache cache;
        EXPECT_EQ(failureOf(cache, scratch.path()).rfind("Failed to load lexicon cache: ", 0), 0u) << document;
    }
}

TEST(LexiconAssetCache, AFullCaseSensitiveMapIsReadOnce) {
    testhub::TemporaryFolder scratch;
    const auto folder = copyOf("lexicon", scratch.path());
    LexiconAssetCache cache;
    cache.ensureLoaded(folder, kEveryToken);
    fs::remove(folder / LexiconAssetCache::fileName);
    // With the file gone, a second read would answer with the missing-file message; the empty
    // string shows that the filled case-sensitive map made the call return early.
    EXPECT_EQ(failureOf(cache, folder), "");
    EXPECT_EQ(cache.wordToPhonemes().at("bus"), (Tokens{"b", "ˈ", "ʌ", "s"}));
}

}  // namespace
}  // namespace velomir

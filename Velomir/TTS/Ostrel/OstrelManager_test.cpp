// The Ostrel engine on the generated set served by a test hub (two frames of 256 samples a
// token): initialize and its log lines, text and IPA, chunks with their seeds and pauses, the
// inputs that speak nothing, cleanup, and a front end that cannot load.
#include "Velomir/TTS/Ostrel/OstrelManager.hpp"

#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/Ostrel/OstrelModelStore.hpp"
#include "Velomir/TTS/Ostrel/OstrelSymbols.hpp"
#include "Velomir/TTS/Ostrel/OstrelSynthesizer.hpp"
#include "Velomir/TTS/Ostrel/testdata/OstrelTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::ostrelFailure;

constexpr const char* kNotInitialized = "Ostrel backend is not initialized; call initialize() first.";

class OstrelManagerTest : public testing::OstrelSetTest {
protected:
    static fs::path repository() {
        return StyleTTS2ResourceDownloader::defaultModelsDirectory() / "ostrel-v2-coreml" / "micro";
    }
    // What the synthesizer alone makes of a chunk with a seed, from the cached micro models.
    static std::vector<float> chunkAudio(const std::string& chunk, std::uint64_t seed) {
        auto store = std::make_shared<OstrelModelStore>(OstrelVariant::micro, std::nullopt, coreml::MLComputeUnits::all);
        store->loadIfNeeded();
        return OstrelSynthesizer(store, OstrelVariant::micro)
            .synthesize(OstrelSymbols::intersperseBlank(OstrelSymbols::tokenize(chunk)), seed,
                        OstrelConstants::defaultNoiseScale, OstrelConstants::defaultSpeed);
    }
    // `expected` chunks' audio, each after its pause of silence, checked piece by piece.
    static void expectPieces(const std::vector<float>& samples, const std::vector<std::pair<int, std::vector<float>>>& pieces) {
        std::size_t at = 0;
        for (const auto& [pause, audio] : pieces) {
            ASSERT_LE(at + std::size_t(pause) + audio.size(), samples.size());
            EXPECT_EQ(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at) + pause),
                      std::vector<float>(std::size_t(pause), 0.0f));
            at += std::size_t(pause);
            EXPECT_EQ(std::vector<float>(samples.begin() + long(at), samples.begin() + long(at + audio.size())), audio);
            at += audio.size();
        }
        EXPECT_EQ(at, samples.size());
    }
};

TEST(OstrelPauseTest, TheLastMarkOfAChunkChoosesTheSilenceAfterIt) {
    struct Case {
        const char* chunk;
        int samples;
    };
    for (const auto& c : std::vector<Case>{{"a?", 6720}, {"a!", 5760}, {"a.", 5280}, {"a;", 3840}, {"a:", 3120},
                                           {"a,", 2160}, {"a", 1920}, {"", 1920}, {"a? \t", 6720},
                                           {"a?\n", 1920},          // line breaks are not trimmed
                                           {"a?\u0301", 1920},      // nor is "?" with a mark one
                                           {"a\u2026", 1920}})
        EXPECT_EQ(OstrelManager::pauseSamples(c.chunk), c.samples) << c.chunk;
}

TEST_F(OstrelManagerTest, InitializesOnceSpeaksTextAndFindsTheCacheAgain) {
    OstrelManager manager(OstrelVariant::micro);
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(ostrelFailure([&] { manager.synthesize("Hello there."); }), kNotInitialized);
    EXPECT_EQ(ostrelFailure([&] { manager.synthesizeIPA("h\u0259"); }), kNotInitialized);
    EXPECT_EQ(hub.requests().size(), 0u);  // nothing is loaded before initialize
    manager.initialize();
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    const auto lines = log.messages("OstrelManager");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ostrel micro ready \u2014 lexicon 4 entries, compute all"), 1);

    // "Hello there." by the lexicon: one chunk of 11 symbols, 23 ids with the blanks.
    const auto samples = manager.synthesize("Hello there.", 42);
    EXPECT_EQ(samples.size(), 23u * 512);
    EXPECT_EQ(samples, manager.synthesizeIPA("h\u0259lo\u028A \u00F0\u025B\u0279 .", 42));
    EXPECT_EQ(samples, chunkAudio("h\u0259lo\u028A \u00F0\u025B\u0279 .", 42));
    EXPECT_NE(samples, manager.synthesize("Hello there.", 43));

    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(ostrelFailure([&] { manager.synthesize("Hello there."); }), kNotInitialized);
    EXPECT_EQ(ostrelFailure([&] { manager.synthesizeIPA("h\u0259"); }), kNotInitialized);

    const auto requests = fileRequests();
    const auto again = OstrelManager::make(OstrelVariant::micro);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_THAT(log.messages("OstrelResourceDownloader"),
                Contains("Ostrel micro models found in cache at " + repository().string()));
    EXPECT_EQ(again->synthesize("Hello there.", 42), samples);
}

TEST_F(OstrelManagerTest, LongPhonemesGoInChunksWithTheirOwnSeedsAndPauses) {
    const auto manager = OstrelManager::make(OstrelVariant::micro);
    // 500 letters with no break: 240, 240 and 20, seeds s, s + 1, s + 2, the default pause twice.
    const std::string letters(500, 'a');
    expectPieces(manager->synthesizeIPA(letters, 7), {{0, chunkAudio(std::string(240, 'a'), 7)},
                                                      {1920, chunkAudio(std::string(240, 'a'), 8)},
                                                      {1920, chunkAudio(std::string(20, 'a'), 9)}});

    // Cut after the comma, then after the question mark; the last seed wraps round to 0.
    const std::string first = std::string(230, 'a') + ",", second = std::string(230, 'b') + "?", third(10, 'c');
    expectPieces(manager->synthesizeIPA(first + " " + second + " " + third, 0xFFFFFFFFFFFFFFFEull),
                 {{0, chunkAudio(first, 0xFFFFFFFFFFFFFFFEull)},
                  {2160, chunkAudio(second, 0xFFFFFFFFFFFFFFFFull)},
                  {6720, chunkAudio(third, 0x9E3779B97F4A7C15ull)}});

    // A chunk without table symbols speaks nothing, but still decides the pause after it.
    const std::string digits(240, '7');
    expectPieces(manager->synthesizeIPA(digits + " " + third, 3), {{1920, chunkAudio(third, 4)}});
}

TEST_F(OstrelManagerTest, InputsThatSpeakNothingAreRefused) {
    const auto manager = OstrelManager::make(OstrelVariant::nano);
    struct Case {
        bool ipa;
        std::string input;
        std::string failure;
    };
    const std::vector<Case> cases{
        {false, "", "Ostrel input processing failed: no speakable phonemes in input"},
        {false, " \n\t ", "Ostrel input processing failed: no speakable phonemes in input"},
        {true, "", "Ostrel input processing failed: no speakable phonemes in input"},
        {true, "  \n\n ", "Ostrel input processing failed: no speakable phonemes in input"},
        {true, "0123456789", "Ostrel input processing failed: synthesis produced no audio"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ostrelFailure([&] { c.ipa ? manager->synthesizeIPA(c.input) : manager->synthesize(c.input); }), c.failure)
            << c.input;
}

TEST_F(OstrelManagerTest, WithoutTheLexiconOnlyIPASpeaks) {
    fs::remove(served(Repo::kokoro, "us_lexicon_cache.json"));
    OstrelManager manager(OstrelVariant::micro);
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    const auto warnings = log.messages("OstrelManager");
    ASSERT_EQ(warnings.size(), 1u);  // the warning, and no ready line
    EXPECT_THAT(warnings[0], ::testing::StartsWith("English frontend load failed (StyleTTS2 "));
    EXPECT_THAT(warnings[0], HasSubstr("us_lexicon_cache.json"));
    EXPECT_THAT(warnings[0], HasSubstr("); text synthesis unavailable, use synthesize(ipa:). Detail: "));
    EXPECT_EQ(manager.synthesizeIPA("h\u0259lo\u028A", 1).size(), 11u * 512);
}

TEST_F(OstrelManagerTest, MakeWithoutModelsThrowsTheDownloadFailure) {
    fs::remove_all(folder.path() / "hub" / "Tessolin" / "ostrel-v2-coreml");
    EXPECT_THAT(ostrelFailure([&] { OstrelManager::make(OstrelVariant::micro, folder.path() / "models"); }),
                HasSubstr("Ostrel model download failed: "));
}

}  // namespace
}  // namespace velomir

// The Lorimel manager over the generated set: sentences split and spoken chunk by chunk with a
// seed each, phonemes given directly only cut, the fix-ups, the calling order and the front end
// kept ready across cleanup.
#include "Velomir/TTS/Lorimel/LorimelManager.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Lorimel/testdata/LorimelTestSet.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using testhub::errorOf;

constexpr const char* kNothingSpeakable = "Lorimel input processing failed: no speakable phonemes in input";

// Builds the expected audio from separately synthesized parts, in the order given.
std::vector<float> joinedAudio(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(LorimelSentences, SplitAtLineBreaksAndAtWhiteSpaceAfterAnEndMark) {
    using Sentences = std::vector<std::string>;
    // The rows cover empty and blank input, marks with no white space after them ("3.14", the
    // inner dots of "Wait..."), runs of several breaks, and a last sentence with or without an end
    // mark.
    const struct {
        std::string text;
        Sentences sentences;
    } cases[] = {
        {"", {}},
        {" \n\t \n", {}},
        {"It is late. Are you there?\nyes", {"It is late.", "Are you there?", "yes"}},
        {"Pi is 3.14 today", {"Pi is 3.14 today"}},
        {"Wait... what!  No…\tfine", {"Wait...", "what!", "No…", "fine"}},
        {"one\r\ntwo\u2028three\n\n\n   four  ", {"one", "two", "three", "four"}},
        {"\t lead and trail \t", {"lead and trail"}},
        {"no end.", {"no end."}},
    };
    for (const auto& row : cases) EXPECT_EQ(LorimelManager::splitSentences(row.text), row.sentences) << row.text;
}

class LorimelManagerTest : public testing::LorimelSetTest {
protected:
    // Constructing the manager does no I/O, so a test can still check that no folder exists and no
    // request was sent.
    LorimelManager manager{LorimelVariant::int8, models()};
};

// The same error comes from two places. "Hello there" and phonemize() stop at the front end's
// ready flag, while synthesizePhonemes() and the blank text, which has no sentence to phonemize,
// get as far as the store's missing models.
TEST_F(LorimelManagerTest, NothingRunsBeforeInitialize) {
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hello there"); }), testing::kLorimelNotInitialized);
    EXPECT_EQ(errorOf([&] { manager.phonemize("Hello"); }), testing::kLorimelNotInitialized);
    EXPECT_EQ(errorOf([&] { manager.synthesizePhonemes("a"); }), testing::kLorimelNotInitialized);
    EXPECT_EQ(errorOf([&] { manager.synthesize(" \n "); }), testing::kLorimelNotInitialized);
    EXPECT_FALSE(manager.isLoaded());
    EXPECT_EQ(allRequests(), 0u);

    // The constructor accepts GPU units; the store refuses them at the start of its load, before
    // it works out a folder, hence no request and no directory.
    LorimelManager gpu(LorimelVariant::int8, models(), coreml::MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(errorOf([&] { gpu.initialize(); }),
              "Lorimel does not support compute units cpuAndGPU: the LSTMs abort on the GPU. Use .cpuOnly or "
              ".cpuAndNeuralEngine.");
    EXPECT_EQ(allRequests(), 0u);
    EXPECT_FALSE(fs::exists(models()));
}

TEST_F(LorimelManagerTest, EachSentenceIsSpokenOnItsOwnWithTheNextSeed) {
    manager.initialize();
    EXPECT_TRUE(manager.isLoaded());
    const std::uint64_t seed = 5;
    // Splits into "A.", "B?" and "x", spoken with seeds 5, 6 and 7. Each is short enough to be one
    // chunk, so the chunk index equals the sentence index.
    const auto audio = manager.synthesize("A. B? x", seed);
    EXPECT_EQ(audio, joinedAudio({manager.synthesizePhonemes(manager.phonemize("A."), seed),
                             manager.synthesizePhonemes(manager.phonemize("B?"), seed + 1),
                             manager.synthesizePhonemes(manager.phonemize("x"), seed + 2)}));
    // Two frames of 600 samples a token, the pads included.
    const auto phonemes = manager.phonemize("A.");
    // A string of n known phonemes gives n + 2 tokens, and 2 × 600 = 1200 samples a token. This
    // also requires every scalar of the phonemes to be in the vocabulary, since a dropped one
    // would shorten the audio.
    EXPECT_EQ(manager.synthesizePhonemes(phonemes).size(), 1200 * (unicode::codePoints(phonemes).size() + 2));
    EXPECT_NE(manager.synthesize("A. B? x", seed + 1), audio);

    // With the models loaded, blank text passes the store and fails on its empty result instead,
    // unlike the same kind of text before initialize().
    EXPECT_EQ(errorOf([&] { manager.synthesize(" \n\n "); }), kNothingSpeakable);
    EXPECT_EQ(errorOf([&] { manager.synthesizePhonemes("☃☃☃"); }), kNothingSpeakable);
    // "a" is a known phoneme, so the chunk is not skipped and the speed check is reached.
    EXPECT_EQ(errorOf([&] { manager.synthesizePhonemes("a", 1, 0); }),
              "Lorimel input processing failed: speed must be > 0, got 0");
}

TEST_F(LorimelManagerTest, LongPhonemeStringsAreCutIntoChunksOfTheirOwnSeeds) {
    manager.initialize();
    const auto run = [](std::size_t count) { return std::string(count, 'a'); };
    // The largest 64-bit value, so adding the chunk index wraps on the second chunk.
    const std::uint64_t last = ~std::uint64_t{0};
    const auto audio = manager.synthesizePhonemes(run(1200), last);
    // 1200 scalars are cut into 510, 510 and 180; two pads each make 512, 512 and 182 tokens, at
    // 1200 samples a token.
    EXPECT_EQ(audio.size(), 1200u * (512 + 512 + 182));
    // The second chunk's seed wraps to 0, which stands for the increment.
    EXPECT_EQ(audio, joinedAudio({manager.synthesizePhonemes(run(510), last),
                             manager.synthesizePhonemes(run(510), 0x9E3779B97F4A7C15ull),
                             manager.synthesizePhonemes(run(180), 1)}));
    // A chunk without a known phoneme is skipped but keeps its place in the seeds.
    EXPECT_EQ(manager.synthesizeChunks({"☃", "a"}, 7, 1), manager.synthesizeChunks({"a"}, 8, 1));

    foundation::CancellationToken token;
    token.cancel();
    // The scope makes the cancelled token current until the test ends. The check at the top of the
    // chunk loop then throws before the single chunk is synthesized.
    foundation::CancellationScope scope(token);
    EXPECT_THROW(manager.synthesizePhonemes("a"), foundation::CancellationError);
}

TEST_F(LorimelManagerTest, TextIsFixedUpButPhonemesGivenDirectlyAreNot) {
    manager.initialize();
    // One word for each replacement: the flap in "better" becomes "T" and the glottal stop in
    // "button" becomes "t".
    EXPECT_EQ(manager.phonemize("better button"), "bˈɛTɚ bˈʌtn");
    EXPECT_EQ(manager.synthesize("better", 3), manager.synthesizePhonemes("bˈɛTɚ", 3));
    // Had synthesizePhonemes() applied the replacements, both sides would be the same input and
    // their audio would be equal.
    EXPECT_NE(manager.synthesizePhonemes("bˈɛɾɚ", 3), manager.synthesizePhonemes("bˈɛTɚ", 3));
    EXPECT_NE(manager.synthesizePhonemes("bˈʌʔn", 3), manager.synthesizePhonemes("bˈʌtn", 3));
}

TEST_F(LorimelManagerTest, AfterCleanupTheFrontEndStaysReadyAndOnlyTheModelsLoadAgain) {
    manager.initialize();
    const auto before = manager.synthesize("Hello there", 9);
    manager.cleanup();
    EXPECT_FALSE(manager.isLoaded());
    // The front end still counts as ready, so the sentence is phonemized first. With no vocabulary
    // loaded that logs the lexicon warning expected below, and the error then comes from the
    // store's missing models.
    EXPECT_EQ(errorOf([&] { manager.synthesize("Hello"); }), testing::kLorimelNotInitialized);
    EXPECT_THAT(log.messages("LorimelManager"),
                Contains(std::string("English lexicon unavailable (") + testing::kLorimelNotInitialized + "); using BART G2P only"));

    // Without the shared G2P files in the cache, a second initialize fetches nothing: it neither
    // asks the Kokoro downloader nor loads the G2P model again.
    const fs::path kokoro = folder.path() / "home/.cache/velomir/Models/kokoro";
    for (const char* name : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"}) fs::remove_all(kokoro / name);
    const auto requests = allRequests();
    manager.initialize();
    EXPECT_EQ(allRequests(), requests);
    EXPECT_TRUE(manager.isLoaded());
    // cleanup() dropped the phonemizer too, so equal samples show that it was resolved again to
    // the same phonemes.
    EXPECT_EQ(manager.synthesize("Hello there", 9), before);
}

}  // namespace
}  // namespace velomir

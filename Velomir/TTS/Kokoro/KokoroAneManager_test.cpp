// The Kokoro manager over the generated set: long texts in several passes joined into one
// result, phonemes given directly never trimmed or chunked, the default voice read per pass,
// the English custom lexicon, and the store's life.
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

using testhub::errorOf;

class KokoroAneManagerTest : public testing::KokoroAneSetTest {
protected:
    // Built with the fixture, before SetUp runs, so models() has to be valid by then. Nothing is
    // loaded until a test asks for it.
    KokoroAneManager manager{KokoroAneVariant::english, std::nullopt, models()};
};

TEST_F(KokoroAneManagerTest, LongTextsRunInSeveralPassesJoinedIntoOneResult) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "hello ";
    const auto result = manager.synthesizeDetailed(text);
    const std::string phonemes = manager.phonemize(text);
    EXPECT_EQ(result.phonemes, phonemes);
    EXPECT_EQ(KokoroAneVocab::phonemeCount(phonemes), 699u);
    EXPECT_TRUE(result.normalizedText.has_value());
    // Two passes, each between its own pads.
    EXPECT_EQ(std::count(result.inputIds.begin(), result.inputIds.end(), 0), 4);
    // Fails if joining adds samples between the passes, or drops some, without counting them in
    // the frames.
    EXPECT_EQ(result.samples.size(), std::size_t(result.acousticFrames) * mlbundle::kKokoroSamplesPerFrame);
    // The same 699 phonemes that were spoken as text are refused here, since phonemes given
    // directly are not cut.
    EXPECT_EQ(errorOf([&] { manager.synthesizeDetailedPhonemes(phonemes); }),
              "KokoroAne phoneme sequence has 699 characters (max 510).");
}

TEST_F(KokoroAneManagerTest, PhonemesGivenDirectlyAreSpokenAsTheyStand) {
    EXPECT_FALSE(manager.isAvailable());
    const auto spaced = manager.synthesizeDetailedPhonemes(" a ");
    EXPECT_EQ(spaced.encoderTokens, 5);  // the pads, the two blanks and a
    EXPECT_EQ(spaced.phonemes, " a ");
    EXPECT_EQ(spaced.normalizedText, std::nullopt);
    EXPECT_TRUE(manager.isAvailable());
    const auto wav = manager.synthesizePhonemes("a");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    // Past the 44 header bytes each sample takes two bytes. The four frames are one for each pad
    // and two for the a.
    EXPECT_EQ(wav.size() - 44, 2 * mlbundle::kKokoroSamplesPerFrame * (1 + 2 + 1));  // a is id 16: two frames

    // The setter accepts any name; the error appears only when a pass looks the voice up. A voice
    // named in the call, as below, leaves the bad default unread.
    manager.setDefaultVoice("!!!");
    EXPECT_EQ(errorOf([&] { manager.synthesizeDetailedPhonemes("a"); }),
              "KokoroAne download failed: Invalid voice name: !!!");
    EXPECT_EQ(manager.synthesizeDetailedPhonemes("a", std::string("af_heart")).encoderTokens, 3);
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
}

TEST_F(KokoroAneManagerTest, TheCustomLexiconAndTheFlapsReadAsTheyShould) {
    EXPECT_EQ(manager.phonemize("better"), "bˈɛTɚ");
    // The first reading has already built and kept a phonemizer, so this also shows that new words
    // replace it. The entry holds "ɾ" to show that custom words get the "T" as well.
    manager.setEnglishCustomLexicon({{"better", "bˈɛɾə"}});
    EXPECT_EQ(manager.phonemize("better"), "bˈɛTə");
}

TEST_F(KokoroAneManagerTest, TheFaultyBuildWarningComesOnEveryInitializeOfThoseBuildsOnly) {
    const auto warnings = [&] {
        const auto lines = log.messages("KokoroAneManager");
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("known bug in its neural-network library") != line.npos; });
    };
    // `warned` is the running total, not the count of one row: 26.4 and 26.5 add one each, and the
    // last two rows leave it at 2.
    const struct {
        OperatingSystemVersion version;
        long warned;
    } cases[] = {{{26, 4, 1}, 1}, {{26, 5, 0}, 2}, {{26, 6, 0}, 2}, {{26, 3, 0}, 2}};
    for (const auto& row : cases) {
        setOperatingSystemVersionReader([&] { return std::optional<OperatingSystemVersion>(row.version); });
        manager.initialize();
        EXPECT_EQ(warnings(), row.warned) << row.version.minor;
    }
    // The reader is shared by the whole process and the last lambda refers to a `row` that is gone
    // after the loop, so it must be replaced before anything reads the version again.
    setOperatingSystemVersionReader({});
    EXPECT_TRUE(manager.isAvailable());
}

}  // namespace
}  // namespace velomir

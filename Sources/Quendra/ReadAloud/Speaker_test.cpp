/*
 * Checks the voice choice against a hand-made voice list and against the real espeak voices. The
 * first test goes through the fixture's helper, which builds a synthesizer in memory for each call
 * and returns the identifier of the voice taken. The second makes one espeak synthesizer and
 * changes the locale variables around it, comparing voice names instead.
 */
#include "Sources/Quendra/ReadAloud/Speaker.hpp"

#include <gtest/gtest.h>

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Espeak/EspeakVoice.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "tools/testhub/TestSupport.hpp"

namespace quendra::ReadAloud {
namespace {

using avfoundation::Voice;
using Quality = Voice::Quality;

// Holds the clock and run loop that the synthesizers need; `chosen` turns a voice into its
// identifier, so that no voice at all compares as nullopt.
struct MacVoiceTest : ::testing::Test {
    std::optional<std::string> chosen(const std::vector<Voice>& voices, const char* text, const char* current,
                                      std::vector<std::string> preferred = {}) {
        avfoundation::MemorySpeechSynthesizer synthesizer(loop, voices);
        synthesizer.setCurrentLanguageCode(current);
        auto voice = Speaker::macVoice(text, synthesizer, foundation::FixedLanguagePreferences(std::move(preferred)));
        return voice ? std::optional(voice->identifier) : std::nullopt;
    }
    // Declared before the loop, which is built from it: members are made in the order they are
    // declared.
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
};

TEST_F(MacVoiceTest, BestQualityOfTheTextsLanguageThenTheCurrentRegion) {
    // Whisper is premium and en-US, so it would win the English rows if its novelty flag were not
    // looked at first. Daniel stands before Samantha so that list order and region give different
    // answers.
    const std::vector<Voice> voices{
        {"en-gb", "Daniel", "en-GB", Quality::standard, false},
        {"en-us", "Samantha", "en-US", Quality::standard, false},
        {"en-au-plus", "Karen", "en-AU", Quality::enhanced, false},
        {"de", "Anna", "de-DE", Quality::standard, false},
        {"whisper", "Whisper", "en-US", Quality::premium, true},
    };
    const char* english = "The build passed and every check is green. Next I will hand it to you for review.";
    EXPECT_EQ(chosen(voices, english, "en-US"), "en-au-plus");  // quality beats region; novelty never
    // Both are standard, so the tag decides: Samantha replaces the earlier Daniel because en-US is
    // the current language.
    EXPECT_EQ(chosen({voices[0], voices[1]}, english, "en-US"), "en-us");
    EXPECT_EQ(chosen({voices[0], voices[1]}, english, "fr-FR"), "en-gb");  // the earlier stays
    EXPECT_EQ(chosen(voices, "Ich habe den Termin verschoben.", "en-US"), "de");
    // No Spanish voice: the voice of the current language, when there is one.
    EXPECT_EQ(chosen(voices, "El informe está listo para mañana.", "en-US"), "en-us");
    // The list has neither a Spanish nor an Italian voice, so both passes come up empty.
    EXPECT_EQ(chosen(voices, "El informe está listo para mañana.", "it-IT"), std::nullopt);
    // A title of names reads in the preferred language.
    EXPECT_EQ(chosen(voices, "Marta Kowalska - Firefox", "en-US", {"de-AT"}), "de");
}

// espeak-ng's own voices: English text is read in the user's English (America for en_US, Great
// Britain for en_GB), otherwise in English's default voice, never in the first English one listed.
TEST_F(MacVoiceTest, TheSystemVoiceReadsEnglishInTheUsersEnglishOrTheDefaultOne) {
    avfoundation::MemoryAudioOutput output(loop);
    auto espeak = espeakdesktop::EspeakVoice::make(loop, output);
    ASSERT_TRUE(espeak);
    const char* english = "The build passed and every check is green. Next I will hand it to you for review.";
    const std::pair<const char*, const char*> rows[] = {
        {"en_US.UTF-8", "English (America)"}, {"en_GB.UTF-8", "English (Great Britain)"},
        {"C.UTF-8", "English (Great Britain)"}, {"de_DE.UTF-8", "English (Great Britain)"},
        {"en_IN.UTF-8", "English (Great Britain)"},
    };
    // The synthesizer is made once, before the loop, so a row passes only if the language is taken
    // from the environment as it is at the call.
    for (const auto& [locale, voice] : rows) {
        testhub::ScopedEnvironment environment;
        // LC_ALL outranks the other two variables; clearing them leaves the row's locale as the
        // only one set.
        environment.set("LC_ALL", locale);
        environment.set("LC_MESSAGES", std::nullopt);
        environment.set("LANG", std::nullopt);
        const auto chosen = Speaker::macVoice(english, *espeak, foundation::FixedLanguagePreferences({}));
        ASSERT_TRUE(chosen) << locale;
        EXPECT_EQ(chosen->name, voice) << locale;
    }
}

}  // namespace
}  // namespace quendra::ReadAloud

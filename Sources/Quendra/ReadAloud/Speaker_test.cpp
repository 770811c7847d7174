#include "Sources/Quendra/ReadAloud/Speaker.hpp"

#include <gtest/gtest.h>

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"

namespace quendra::ReadAloud {
namespace {

using avfoundation::Voice;
using Quality = Voice::Quality;

struct MacVoiceTest : ::testing::Test {
    std::optional<std::string> chosen(const std::vector<Voice>& voices, const char* text, const char* current,
                                      std::vector<std::string> preferred = {}) {
        avfoundation::MemorySpeechSynthesizer synthesizer(loop, voices);
        synthesizer.setCurrentLanguageCode(current);
        auto voice = Speaker::macVoice(text, synthesizer, foundation::FixedLanguagePreferences(std::move(preferred)));
        return voice ? std::optional(voice->identifier) : std::nullopt;
    }
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
};

TEST_F(MacVoiceTest, BestQualityOfTheTextsLanguageThenTheCurrentRegion) {
    const std::vector<Voice> voices{
        {"en-gb", "Daniel", "en-GB", Quality::standard, false},
        {"en-us", "Samantha", "en-US", Quality::standard, false},
        {"en-au-plus", "Karen", "en-AU", Quality::enhanced, false},
        {"de", "Anna", "de-DE", Quality::standard, false},
        {"whisper", "Whisper", "en-US", Quality::premium, true},
    };
    const char* english = "The build passed and every check is green. Next I will hand it to you for review.";
    EXPECT_EQ(chosen(voices, english, "en-US"), "en-au-plus");  // quality beats region; novelty never
    EXPECT_EQ(chosen({voices[0], voices[1]}, english, "en-US"), "en-us");
    EXPECT_EQ(chosen({voices[0], voices[1]}, english, "fr-FR"), "en-gb");  // the earlier stays
    EXPECT_EQ(chosen(voices, "Ich habe den Termin verschoben.", "en-US"), "de");
    // No Spanish voice: the voice of the current language, when there is one.
    EXPECT_EQ(chosen(voices, "El informe está listo para mañana.", "en-US"), "en-us");
    EXPECT_EQ(chosen(voices, "El informe está listo para mañana.", "it-IT"), std::nullopt);
    // A title of names reads in the preferred language.
    EXPECT_EQ(chosen(voices, "Marta Kowalska - Firefox", "en-US", {"de-AT"}), "de");
}

}  // namespace
}  // namespace quendra::ReadAloud

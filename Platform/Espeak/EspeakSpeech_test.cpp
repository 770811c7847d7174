/*
 * Tests the conversions and the voice order on fixed values, then runs a real espeak-ng voice once
 * from listing to written samples. That last test plays nothing: it takes the buffer that write
 * hands over and looks at its length and loudness. Its main loop is turned by hand, so the
 * callbacks arrive only while the test advances it.
 */
#include "Platform/Espeak/EspeakSpeech.hpp"

#include "Platform/Espeak/EspeakVoice.hpp"
#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace espeakdesktop {
namespace {


TEST(EspeakSpeech, LanguageTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-us", "en-US"}, {"de", "de"}, {"en-gb-x-rp", "en-GB-x-rp"}, {"cmn-latn-pinyin", "cmn-Latn-pinyin"}, {"", ""}};
    for (auto [espeak, tag] : cases) EXPECT_EQ(languageTag(espeak), tag) << espeak;
}

// Its positions count code points from 1; ours are bytes of the UTF-8 text.
TEST(EspeakSpeech, LocaleNamesGiveTheirLanguageAndTheCLocaleNone) {
    struct Case {
        const char* locale;
        const char* language;
    };
    for (const auto& [locale, language] : std::vector<Case>{
             {"de_AT.UTF-8@euro", "de-at"}, {"en_US", "en-us"}, {"fr", "fr"}, {"C", ""}, {"C.UTF-8", ""}, {"POSIX", ""}, {"", ""}})
        EXPECT_EQ(languageOfLocale(locale), language) << locale;
}

TEST(EspeakSpeech, CharacterPositionsBecomeByteRanges) {
    const std::string text = "Grüße aus Köln";
    // "ü" and "ß" take two bytes each, so the five code points of the first word fill seven bytes,
    // and the third word starts at byte 12 though it is code point 11.
    EXPECT_EQ(byteRange(text, 1, 5), (avfoundation::SpokenWord{0, 7}));
    EXPECT_EQ(byteRange(text, 7, 3), (avfoundation::SpokenWord{8, 3}));
    EXPECT_EQ(byteRange(text, 11, 4), (avfoundation::SpokenWord{12, 5}));
    EXPECT_EQ(byteRange(text, 11, 40), (avfoundation::SpokenWord{12, 5}));  // clipped at the end
    // Position 0 is raised to 1, and a length of 0 gives an empty range.
    EXPECT_EQ(byteRange(text, 0, 0), (avfoundation::SpokenWord{0, 0}));
}

TEST(EspeakSpeech, RateAndPitchScales) {
    EXPECT_EQ(wordsPerMinute(0), 80);
    EXPECT_EQ(wordsPerMinute(0.5f), 175);
    EXPECT_EQ(wordsPerMinute(1), 450);
    // Rates outside 0 to 1 are clamped, and one that is not a number counts as the default.
    EXPECT_EQ(wordsPerMinute(7), 450);
    EXPECT_EQ(wordsPerMinute(NAN), 175);
    EXPECT_EQ(espeakPitch(1), 50);
    EXPECT_EQ(espeakPitch(2), 100);
    EXPECT_EQ(espeakPitch(0.5f), 25);
}

// Synthesis needs no sound server: the voices and writing to buffers.
// Voices as espeak-ng lists them (its English voices first by their main language, so English
// (Caribbean) leads): each language's default voice comes first among its voices.
TEST(EspeakSpeech, EachLanguagesDefaultVoiceLeadsItsVoices) {
    const std::vector<ListedVoice> listed = {
        {"English (Caribbean)", {{5, "en-029"}, {10, "en"}}}, {"German", {{5, "de"}}},
        {"English (Great Britain)", {{2, "en-gb"}, {2, "en"}}}, {"English (Scotland)", {{5, "en-gb-scotland"}, {4, "en"}}},
        {"English (America)", {{2, "en-us"}, {3, "en"}}},     {"English (Lancaster)", {{5, "en-gb-x-gbclan"}}},
    };
    // By their priority for "en" the English voices rank 2 (index 2), 3 (index 4), 4 (index 3) and
    // 10 (index 0). Index 5 does not list "en" and comes last of them. German follows, since its
    // first voice is listed after the first English one.
    EXPECT_EQ(readingOrder(listed), (std::vector<size_t>{2, 4, 3, 0, 5, 1}));
    // "en-in" and "de-at" have no voice of their own and take their bare language's default; "fr"
    // has none at all.
    const std::pair<const char*, std::optional<size_t>> rows[] = {
        {"en-us", 4}, {"en-gb", 2}, {"en", 2}, {"en-in", 2}, {"EN-US", 4}, {"de-at", 1}, {"fr", std::nullopt}};
    for (const auto& [language, voice] : rows) EXPECT_EQ(voiceFor(listed, language), voice) << language;
}

TEST(EspeakVoice, ListsVoicesAndWritesSpeech) {
    foundation::ManualDispatcher dispatcher;
    avfoundation::MemoryAudioOutput output(dispatcher.manualLoop());
    auto voice = EspeakVoice::make(dispatcher.manualLoop(), output);
    ASSERT_TRUE(voice);
    auto voices = voice->voices();
    EXPECT_TRUE(std::any_of(voices.begin(), voices.end(), [](auto& v) { return v.language == "en-US" && !v.name.empty(); }));
    const auto english = std::find_if(voices.begin(), voices.end(), [](auto& v) { return v.language.starts_with("en"); });
    ASSERT_NE(english, voices.end());
    // The first English voice in the list must be the default one, which shows that voices()
    // applies readingOrder.
    EXPECT_EQ(english->name, "English (Great Britain)");
    std::vector<avfoundation::AudioBuffer> buffers;
    bool done = false;
    avfoundation::Utterance hello;
    hello.text = "Hello world";
    voice->write(hello, [&](const avfoundation::AudioBuffer& buffer) { buffers.push_back(buffer); },
                 [&] { done = true; });
    // Synthesis runs on the voice's own queue in real time, so the test sleeps between turns of
    // the loop, for 500 * 10 ms = 5 s at most.
    for (int i = 0; i < 500 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        dispatcher.advance(0);
    }
    ASSERT_TRUE(done);
    // write delivers the whole utterance in one buffer, unlike speak, which cuts it at the words.
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_GT(buffers[0].duration(), 0.3);
    EXPECT_LT(buffers[0].duration(), 3.0);
    // Samples run from -1 to 1, so a peak above 0.1 rules out a buffer of silence.
    float peak = 0;
    for (float sample : buffers[0].samples) peak = std::max(peak, std::fabs(sample));
    EXPECT_GT(peak, 0.1f);
}

}  // namespace
}  // namespace espeakdesktop

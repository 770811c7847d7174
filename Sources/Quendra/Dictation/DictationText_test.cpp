/*
 * Checks how a transcript's ending becomes a finish or send decision, and how that outcome is
 * stored and explained to the user. A table runs the full decision over final transcripts with and
 * without live text, while the later tests call the sound-alike, encoding and loudness helpers
 * directly. The command word is shared state outside the arguments, so tests that depend on it
 * override it first.
 */
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Via = EndPhraseOutcome::Via;
using DictationText::LiveEnding;

struct Case {
    const char* word;
    const char* text;
    LiveEnding live;
    EndPhraseOutcome want;
    const char* finish = nullptr;  // the default phrase of the word when null
    const char* send = nullptr;
};

TEST(DictationTextTest, DecidesTheEndPhrase) {
    // A leading "Hey" goes with the phrase, and so does the comma before it: "See you at three,
    // power send." delivers "See you at three". "Quenny Central" counts as a send only because the
    // live text heard "quenny send" after the same words; the last row has the live phrase alone,
    // so its final text is dropped altogether.
    const std::vector<Case> cases{
        {"Quenny", "Thanks for the notes. Quenny sent.", {}, {"Thanks for the notes.", "quenny send", true, Via::final}},
        {"Quenny", "See you at three. Hey, Quenny send.", {}, {"See you at three.", "quenny send", true, Via::final}},
        {"Quenny", "All good here. Hey Quenny done.", {}, {"All good here.", "quenny done", false, Via::final}},
        {"Quenny", "See you at three. Hey Quenny Central.", {"quenny send", false, "See you at three."},
         {"See you at three.", "quenny send", true, Via::live}},
        {"Quenny", "I just wanted to say hey", {}, {"I just wanted to say hey", std::nullopt, false, Via::none}},
        {"Power", "See you at three, power send.", {}, {"See you at three", "power send", true, Via::final}},
        {"Power", "See you at three, power send.", {}, {"See you at three, power send.", std::nullopt, false, Via::none},
         "power done", ""},
        {"Power", "That's the plan, power done.", {}, {"That's the plan", "power done", false, Via::final}},
        {"Power", "That's the plan, power done.", {}, {"That's the plan", "power done", false, Via::final}, "power done", ""},
        {"Power", "Power read.", {}, {"Power read.", std::nullopt, false, Via::none}},
        {"Power", "Okay. Tower Central.", {}, {"Okay. Tower Central.", std::nullopt, false, Via::none}},
        {"Power", "that's it etc. Power Central.", {"power send", false, "that's it etc."},
         {"that's it etc.", "power send", true, Via::live}},
        {"Power", "one two three", {"power send", true, std::nullopt}, {"", "power send", true, Via::live}},
    };
    for (const auto& c : cases) {
        CommandWord::ScopedOverride word{c.word};
        // This tells Power from everything else, so a row with a third command word would get the
        // quenny phrases unless it names its own.
        std::string lower = c.word == std::string("Power") ? "power" : "quenny";
        std::string finish = c.finish ? c.finish : lower + " done";
        std::string send = c.send ? c.send : lower + " send";
        EXPECT_EQ(DictationText::process(c.text, finish, send, c.live), c.want) << c.text << " -> "
            << DictationText::process(c.text, finish, send, c.live).encode();
    }
}

TEST(DictationTextTest, SoundAlikeSends) {
    CommandWord::ScopedOverride quenny{"Quenny"};
    // An empty string means the phrase was the whole text, while nullopt means no phrase was
    // found.
    EXPECT_EQ(DictationText::soundAlikeSendAtEnd("Quinny said.", "quenny send"), "");
    EXPECT_EQ(DictationText::soundAlikeSendAtEnd("Okay. Tower Central.", "quenny send"), std::nullopt);
    CommandWord::ScopedOverride power{"Power"};
    for (const char* text : {"Okay. Tower Central.", "Okay. Powell said."})
        EXPECT_EQ(DictationText::soundAlikeSendAtEnd(text, "power send"), std::nullopt) << text;
    EXPECT_EQ(DictationText::soundAlikeSendAtEnd("Okay. Power Central.", "power send"), "Okay.");
    EXPECT_TRUE(DictationText::endsWithDoneSoundAlike("well I don't"));
    EXPECT_FALSE(DictationText::endsWithDoneSoundAlike("well I do"));
}

TEST(DictationTextTest, OutcomeEncodesAndRefusesUnknownVia) {
    EndPhraseOutcome outcome{"Hi", "power send", true, Via::liveContradicted};
    EXPECT_EQ(EndPhraseOutcome::decode(outcome.encode()), outcome);
    EndPhraseOutcome plain{"Hi", std::nullopt, false, Via::none};
    // Neither "Hi" nor "none" contains "phrase", so this search proves that the key itself is left
    // out.
    EXPECT_EQ(plain.encode().find("phrase"), std::string::npos);
    EXPECT_EQ(EndPhraseOutcome::decode(plain.encode()), plain);
    // Only the optional phrase is absent here, so the throw comes from the unknown via.
    EXPECT_ANY_THROW(EndPhraseOutcome::decode(R"({"text":"","send":false,"via":"later"})"));
}

TEST(DictationTextTest, QuietEndings) {
    // Two seconds at 0.5 (about -6 dB) and two at 0.05 (about -26 dB): the end is above -40 dB but
    // 20 dB below the rest, which passes the 15 dB rule.
    std::vector<float> loudThenQuiet(16000 * 4, 0.5f);
    std::fill(loudThenQuiet.begin() + 16000 * 2, loudThenQuiet.end(), 0.05f);
    EXPECT_TRUE(DictationText::endedQuietly(loudThenQuiet, 16000));
    EXPECT_FALSE(DictationText::endedQuietly(std::vector<float>(16000 * 4, 0.5f), 16000));
    // One second leaves nothing before the final 2 s to compare with, so only the -40 dB limit
    // decides: 0.05 is above it, 0.001 (-60 dB) below.
    EXPECT_FALSE(DictationText::endedQuietly(std::vector<float>(16000, 0.05f), 16000));
    EXPECT_TRUE(DictationText::endedQuietly(std::vector<float>(16000, 0.001f), 16000));
    EXPECT_FALSE(DictationText::endedQuietly({}, 16000));
    EXPECT_EQ(DictationText::contradictedSendNotice("power send", false), "Didn't catch \"power send\": not sent");
    EXPECT_EQ(DictationText::contradictedSendNotice("power send", true), "Please speak a little louder");
}

}  // namespace
}  // namespace quendra

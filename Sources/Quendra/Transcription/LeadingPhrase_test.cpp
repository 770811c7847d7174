/*
 * Pins down when a leading phrase is removed from a text and when the text is left alone. The
 * first test holds the start and the silence at values that permit removal and varies the wording;
 * the second holds the wording and varies the other two.
 */
#include "Sources/Quendra/Transcription/LeadingPhrase.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(LeadingPhraseTest, StrayWakeWordIsTakenOffOnlyWhenItStandsAlone) {
    struct Row {
        std::string text, phrase;
        std::optional<std::string> expected;
    };
    // An empty string and nullopt mean different things: "Power." is removed whole and leaves "",
    // while nullopt tells the caller to keep the text as it was. In the "Hey  Power!" row the two
    // spaces match the phrase's one, "!" ends the phrase, and the dashes and blanks after it are
    // dropped as well.
    const Row rows[] = {
        {"Power. I'd like you to go ahead and implement the mock-up for the punctuation, etc.", "Power",
         "I'd like you to go ahead and implement the mock-up for the punctuation, etc."},
        {"Power, can you check the build?", "Power", "Can you check the build?"},
        {"Power! Send it now.", "Power", "Send it now."},
        {"Power\u2026 so anyway", "Power", "So anyway"},
        {"Power.", "Power", ""},
        {"POWER, hi there", "Power", "Hi there"},
        {"  power   ", "Power", ""},
        {"Power is out again", "Power", std::nullopt},
        {"Powerful stuff.", "Power", std::nullopt},
        {"Power, comma, then call me", "Power", std::nullopt},  // the rest is a formatting command
        {"Wasabi, hello there", "Wasabi", "Hello there"},
        {"Power, hello there", "Wasabi", std::nullopt},
        {"Hey  Power! \u2014\u2013 ok; what now", "Hey Power", "Ok; what now"},
        {"Power \u2014 ok", "Power", std::nullopt},  // a dash alone does not end the phrase
        {"Hey, Power, what now", "Hey Power", std::nullopt},
        {"a.c, hello", "a.c", "Hello"},  // the phrase is literal text, not a pattern
        {"abc, hello", "a.c", std::nullopt},
        {"Power, hello", "  ", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(removeLeadingPhrase(row.text, row.phrase, false, 0.4), row.expected) << row.text;
}

TEST(LeadingPhraseTest, OnlyAKeyStartedRecordingSoonAfterTheSpeech) {
    struct Row {
        bool startedByWake;
        std::optional<double> silence;
        bool removed;
    };
    // The limit is inclusive: 3.0 s still removes and 3.01 s does not. An unknown silence and a
    // start by the wake phrase each prevent removal on their own.
    const Row rows[] = {{false, 0.0, true}, {false, 3.0, true}, {false, 3.01, false},
                        {false, 5.0, false}, {false, std::nullopt, false}, {true, 0.4, false}};
    for (const Row& row : rows)
        EXPECT_EQ(removeLeadingPhrase("Power, hi", "Power", row.startedByWake, row.silence).has_value(),
                  row.removed)
            << row.startedByWake << " " << row.silence.value_or(-1);
}

}  // namespace
}  // namespace quendra

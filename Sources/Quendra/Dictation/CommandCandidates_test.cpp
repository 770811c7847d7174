#include "Sources/Quendra/Dictation/CommandCandidates.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Text = std::optional<std::string>;

TEST(CommandCandidatesTest, SpokenCancelCountsAtTheEndOrAsWholeWordsAnywhere) {
    CommandWord::ScopedOverride word{"Quenny"};
    struct Row { const char* text; bool cancels; };
    const Row rows[] = {
        {"open mail quenny cancel", true},           // at the end
        {"quinny, never mind.", true},               // a sound-alike at the end
        {"quenny never mind open mail", true},       // in the middle
        {"open Quenny, Clear! the inbox", true},     // case and punctuation do not matter
        {"quennycancel the inbox", false},           // whole words only
        {"quenny cancellation open mail", false},
        {"open mail never mind", false},             // no command word
        {"open mail", false},
    };
    for (const auto& row : rows) EXPECT_EQ(containsSpokenCancel(row.text), row.cancels) << row.text;
}

TEST(CommandCandidatesTest, LiveTextIsASecondCandidateOnlyWhenItSaysSomethingElse) {
    CommandWord::ScopedOverride word{"Quenny"};
    const char* wake = "Hey Quenny";
    struct Row { const char* reason; Text live; Text final; Text alternative; };
    const Row rows[] = {
        {"command", "Hey Quenny, privacy on", "privacy of", "privacy on"},       // after the wake phrase
        {"command", "Privacy on.", std::nullopt, "Privacy on."},                 // no wake phrase: as heard
        {"command", "so I said hey quenny privacy on", "x", "so I said hey quenny privacy on"},  // not leading
        {"command", "Hey Quenny, Privacy-On!", "privacy on", std::nullopt},      // the same words
        {"command", "Hey Quenny.", "privacy on", std::nullopt},                  // only the wake phrase
        {"command", "Hey Quenny, ...", std::nullopt, std::nullopt},
        {"command", "Hey Quenny privacy quenny never mind on", "x", std::nullopt},  // cancelled midway
        {"command", "Hey Quenny privacy on quenny cancel", "x", std::nullopt},
        {"command", std::nullopt, "privacy on", std::nullopt},                  // no live text
        {"hotkey", "Hey Quenny, privacy on", "privacy of", std::nullopt},        // not ended by a command
        {"send-phrase", "Hey Quenny, privacy on", "privacy of", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(liveCommandAlternative(row.reason, row.live, row.final, wake), row.alternative)
            << row.reason << " / " << row.live.value_or("(none)");
}

}  // namespace
}  // namespace quendra

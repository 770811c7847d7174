/*
 * Runs textToRead() against scripted answers and checks the result, the waits it asked with, the
 * lines it logged and whether it looked for a reply. read() supplies the three callbacks and
 * gathers all of that in a Run, so no app or real waiting is involved.
 */
#include "Sources/Quendra/ReadAloud/WhatToRead.hpp"

#include <gtest/gtest.h>

namespace quendra::ReadAloud {
namespace {

using Case = Paster::SelectionRead::Case;

// What one call returned and which callbacks it used on the way.
struct Run {
    std::optional<TextToRead> result;
    std::vector<float> waits;
    std::vector<std::string> log;
    bool askedReply = false;
};

Run read(std::vector<Paster::SelectionRead> answers, std::optional<TextToRead> reply) {
    Run run;
    run.result = textToRead(
        [&](float wait) {
            run.waits.push_back(wait);
            auto answer = answers.front();
            // The last answer stays and repeats, so a single timedOut stands for an app that never
            // answers. The list must not be empty, since front() is read on every call.
            if (answers.size() > 1) answers.erase(answers.begin());
            return answer;
        },
        [&] {
            run.askedReply = true;
            return reply;
        },
        [&](const std::string& line) { run.log.push_back(line); });
    return run;
}

const TextToRead kReply{"The newest post.", "latest reply in Chrome"};

TEST(WhatToRead, TheSelectionWinsEvenAfterATimeOut) {
    auto first = read({{Case::text, "picked"}}, kReply);
    EXPECT_EQ(first.result, (TextToRead{"picked", "selection"}));
    EXPECT_EQ(first.waits, std::vector<float>{0.25f});
    EXPECT_TRUE(first.log.empty());
    // The reply lookup must not run when the selection gave text.
    EXPECT_FALSE(first.askedReply);

    auto second = read({{Case::timedOut, ""}, {Case::text, "picked"}}, kReply);
    EXPECT_EQ(second.result, (TextToRead{"picked", "selection"}));
    EXPECT_EQ(second.waits, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(second.log, (std::vector<std::string>{
                              "read aloud: the app didn't say what is selected within 0.25 s; asking again",
                              "read aloud: the selection answered on try 2 (1.00 s allowed)"}));
}

TEST(WhatToRead, NothingSelectedOrNoAnswerReadsTheNewestReply) {
    auto none = read({{Case::none, ""}}, kReply);
    EXPECT_EQ(none.result, kReply);
    // One wait only: "nothing selected" is an answer and is not asked again.
    EXPECT_EQ(none.waits.size(), 1u);
    EXPECT_TRUE(none.log.empty());

    auto silent = read({{Case::timedOut, ""}}, kReply);
    EXPECT_EQ(silent.result, kReply);
    EXPECT_EQ(silent.waits, (std::vector<float>{0.25f, 1.0f, 2.0f}));
    ASSERT_EQ(silent.log.size(), 3u);
    // The last time-out names the fallback instead of "asking again".
    EXPECT_EQ(silent.log[2], "read aloud: the app didn't say what is selected within 2.00 s; reading the latest reply");

    EXPECT_EQ(read({{Case::none, ""}}, std::nullopt).result, std::nullopt);
}

}  // namespace
}  // namespace quendra::ReadAloud

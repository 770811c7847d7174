/*
 * Checks the stage timing under a manual clock, and also the decoding of the sample texts file,
 * both valid and malformed.
 */
#include "Sources/Quendra/Shell/StageClock.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Sources/Quendra/Shell/Texts.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(StageClock, SummaryRunsFromEachFirstMarkToTheNext) {
    foundation::ManualClock time;
    StageClock clock(time);
    EXPECT_EQ(clock.summary(), "");
    clock.mark("Reading the audio\u2026");
    EXPECT_EQ(clock.summary(), "");
    time.advance(1.25);
    clock.mark("Transcribing\u2026");
    time.advance(0.5);
    // A repeat of the current stage must not restart it: its time stays 0.5 + 1.006 = 1.506 s,
    // printed as 1.51.
    clock.mark("Transcribing\u2026");
    time.advance(1.006);
    clock.mark("end");
    EXPECT_EQ(clock.summary(), "  Reading the audio\u2026 1.25s\n  Transcribing\u2026 1.51s\n");
}

TEST(Texts, Decoding) {
    EXPECT_EQ(Texts::decode(R"({"texts": []})").texts, std::vector<Texts::Item>{});
    EXPECT_EQ(Texts::decode(R"({"texts": [{"raw": "a/b", "note": 1}], "other": true})").texts,
              std::vector<Texts::Item>{{"a/b"}});
    // In turn: an item without "raw", a "raw" that is not a string, a missing "texts", and text
    // that is not JSON.
    for (const char* bad : {R"({"texts": [{"text": "a"}]})", R"({"texts": [{"raw": 3}]})", R"({})", "not json"})
        EXPECT_THROW(Texts::decode(bad), foundation::JSONReadError) << bad;
}

}  // namespace
}  // namespace quendra

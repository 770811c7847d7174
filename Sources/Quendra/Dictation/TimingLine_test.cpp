/*
 * Checks the log entry text for text, starting from one set of figures that each case alters in
 * its own way, then checks the number helpers at their limits. Whole strings are compared, so a
 * change to a field's order, spacing or rounding fails here.
 */
#include "Sources/Quendra/Dictation/TimingLine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quendra {
namespace {

// The values are picked to exercise rounding: 0.046 s prints as 0.05, 0.4126 s as 413 ms and
// 0.0124 s as 12 ms.
TimingFigures figures() {
    TimingFigures f;
    f.micSeconds = 0.046;
    f.soundSeconds = 0.315;
    f.sampleCount = 41600;
    f.pipelineSeconds = 0.4126;
    f.cleanupSeconds = 0.0124;
    f.how = "rules";
    f.appName = "Text Editor";
    // The double space and the trailing space leave empty pieces that must not be counted, so the
    // count is 3.
    f.decidedText = "Hello  world again ";
    f.finishedText = "Hello world again.";
    // 157286400 bytes are exactly 150 MB of 1048576 bytes; the extra 400000 are about 0.38 MB and
    // round away.
    f.memoryBytes = 157286400 + 400000;
    f.levelReport = "peak -12.0 dB";
    return f;
}

TEST(TimingLine, FirstLineAndContinuationLines) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(TimingFigures&);
        std::string want;
    } cases[] = {
        {"plain", [](TimingFigures&) {},
         "mic=0.05s live=0.32s audio=2.6s asr=413ms cleanup=12ms via=rules level=light app=Text Editor words=3 "
         "mem=150MB\n  mic-levels: peak -12.0 dB"},
        {"no buffer, a profile, paragraphs and a site",
         [](TimingFigures& f) {
             // Clearing both times must give -1.00 in the line, not 0.00 or a missing field.
             f.micSeconds.reset();
             f.soundSeconds.reset();
             f.profile = AppProfile{};
             f.profile->lowercase = true;
             f.profile->cleanup = CleanupLevel::paragraphs;
             f.level = CleanupLevel::paragraphs;
             f.paragraphs = "2 chunks passes=1";
             f.siteNote = "none url=3ms wait=4ms";
         },
         "mic=-1.00s live=-1.00s audio=2.6s asr=413ms cleanup=12ms via=rules level=paragraphs app=Text Editor words=3 "
         "mem=150MB profile=lowercase,paragraphs paragraphs=2 chunks passes=1 site=none url=3ms wait=4ms\n"
         "  mic-levels: peak -12.0 dB"},
        {"dictated text and an edit of a selection",
         [](TimingFigures& f) {
             f.logDictatedText = true;
             f.isCommand = true;
             // The size counts characters as a reader sees them: five letters, a space and one
             // emoji with its skin tone make 7, though the string holds more bytes and code
             // points.
             f.selection = "héllo 👍🏽";
         },
         "mic=0.05s live=0.32s audio=2.6s asr=413ms cleanup=12ms via=rules level=light app=Text Editor words=3 "
         "mem=150MB\n  mic-levels: peak -12.0 dB\n  raw: Hello  world again \n  out: Hello world again.\n"
         "  selection: 7 chars"},
        {"an edit without a selection", [](TimingFigures& f) { f.isCommand = true; },
         "mic=0.05s live=0.32s audio=2.6s asr=413ms cleanup=12ms via=rules level=light app=Text Editor words=3 "
         "mem=150MB\n  mic-levels: peak -12.0 dB\n  selection: 0 chars"},
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so no change carries over to the next.
        auto f = figures();
        c.change(f);
        EXPECT_EQ(timingLine(f), c.want) << c.name;
    }
}

TEST(TimingLine, MillisecondsOutOfRangeAreRefused) {
    EXPECT_EQ(wholeMilliseconds(1.2346), 1235);
    // Negative times are in range and keep their sign.
    EXPECT_EQ(wholeMilliseconds(-0.5), -500);
    EXPECT_EQ(wholeMilliseconds(std::nan("")), std::nullopt);
    EXPECT_EQ(wholeMilliseconds(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(wholeMilliseconds(9.3e15), std::nullopt);  // 9.3e18 ms is past the 64-bit range
    // Leading, doubled and trailing spaces add no words.
    EXPECT_EQ(spaceSeparatedWordCount("  one two  three "), 3);
    EXPECT_EQ(spaceSeparatedWordCount(""), 0);
}

}  // namespace
}  // namespace quendra

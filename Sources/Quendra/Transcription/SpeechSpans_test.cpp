/*
 * Checks what a list of speech stretches holds after chunks are added to it, and what silence it
 * reports before a key press. The first test drives add() through joining, dropping by age and
 * dropping by count; the second fills the list directly and asks silenceBefore() alone.
 */
#include "Sources/Quendra/Transcription/SpeechSpans.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace quendra {
namespace {

using std::chrono::milliseconds;
const foundation::Date t0 = foundation::Date{} + std::chrono::hours(24 * 365 * 50);

foundation::Date at(double seconds) {
    return t0 + std::chrono::duration_cast<foundation::Date::duration>(std::chrono::duration<double>(seconds));
}

TEST(SpeechSpansTest, ChunksOfOneStretchJoinAndOldOrSurplusSpansGo) {
    SpeechSpans spans;
    for (int i = 1; i <= 4; ++i) spans.add(at(0.256 * i), 0.256);
    ASSERT_EQ(spans.spans.size(), 1u);
    EXPECT_EQ(spans.spans[0], (SpeechSpans::Span{at(0), at(1.024)}));

    spans.add(at(1.024 + 0.256 + 0.04), 0.256);  // 0.04 s gap: the same stretch
    EXPECT_EQ(spans.spans.size(), 1u);
    spans.add(at(1.0), 0.5);  // overlapping and ending earlier: the end stays
    EXPECT_EQ(spans.spans.back().end, at(1.32));

    // The new stretch ends at 62.576, so the old end at 1.32 lies 61.256 s behind it, over
    // keepSeconds.
    spans.add(at(1.32 + 61 + 0.256), 0.256);  // 61 s after the last one ended
    ASSERT_EQ(spans.spans.size(), 1u);
    EXPECT_EQ(spans.spans[0].start, at(1.32 + 61));

    SpeechSpans many;
    // Gaps of 0.4 s keep the stretches apart and all 65 fit in about 32 s, so the count limit
    // alone drops the first, which ended at 0.1.
    for (int i = 0; i < 65; ++i) many.add(at(i * 0.5 + 0.1), 0.1);
    ASSERT_EQ(many.spans.size(), 64u);
    EXPECT_EQ(many.spans.front().end, at(0.5 + 0.1));
}

TEST(SpeechSpansTest, SilenceBeforeTheKey) {
    struct Row {
        const char* name;
        std::vector<SpeechSpans::Span> spans;
        double key;
        std::optional<double> expected;
    };
    // With the key at 3 the latest start that counts is 3.3: one at 3.2 gives 0, one at 3.5 gives
    // nothing.
    const Row rows[] = {
        {"ended 1 s before", {{at(0), at(2)}}, 3, 1.0},
        {"still speaking", {{at(0), at(4)}}, 3, 0.0},
        {"nothing heard", {}, 3, std::nullopt},
        {"began 0.2 s after the key", {{at(3.2), at(4)}}, 3, 0.0},
        {"began 0.5 s after the key", {{at(3.5), at(4)}}, 3, std::nullopt},
        {"two stretches", {{at(0), at(1)}, {at(5), at(8)}}, 10, 2.0},
    };
    for (const Row& row : rows) {
        SpeechSpans spans{row.spans};
        auto silence = spans.silenceBefore(at(row.key));
        ASSERT_EQ(silence.has_value(), row.expected.has_value()) << row.name;
        if (silence) {
            EXPECT_NEAR(*silence, *row.expected, 1e-6) << row.name;
        }
    }
}

}  // namespace
}  // namespace quendra

/*
 * Plays short lists of speech and silence into the clock and checks the total and whether speech
 * has begun.
 */
#include "Sources/Quendra/Speed/SpeakingClock.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// Each step is (speech?, seconds); the expected totals are added up by hand.
TEST(SpeakingClock, ShortPausesCountLongOnesDoNot) {
    struct Case {
        const char* name;
        std::vector<std::pair<bool, double>> steps;
        double seconds;
        bool started;
    };
    // The limit itself is left out: a 1.5 s pause gives 1.0 + 1.5 + 1.0 = 3.5, while one of
    // exactly 2.0 s is dropped, leaving 1.0 + 1.0 = 2.0.
    const Case cases[] = {
        {"silence before speech changes nothing", {{false, 1.0}, {false, 3.0}}, 0.0, false},
        {"speech adds its length", {{true, 0.5}, {true, 0.25}}, 0.75, true},
        {"a 1.5 s pause counts", {{true, 1.0}, {false, 1.5}, {true, 1.0}}, 3.5, true},
        {"a 2 s pause does not", {{true, 1.0}, {false, 2.0}, {true, 1.0}}, 2.0, true},
        {"a trailing pause is not counted yet", {{true, 1.0}, {false, 1.0}}, 1.0, true},
        {"zero and negative lengths change nothing", {{true, 0.0}, {true, -1.0}, {false, -5.0}}, 0.0, false},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh clock, because seconds, gap and started carry over between
        // steps.
        SpeakingClock clock;
        for (auto [heard, length] : c.steps) clock.advance(heard, length);
        EXPECT_DOUBLE_EQ(clock.seconds, c.seconds) << c.name;
        EXPECT_EQ(clock.started, c.started) << c.name;
    }
}

}  // namespace
}  // namespace quendra

#include "TextNorm/itn/en/time.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenTimePass, WritesSpokenClockTimes) {
    expectAnswers(time::parse, {
        {"seven thirty", "07:30"},
        {"seven thirty p m", "07:30 p.m."},
        {"Seven Thirty P M", "07:30 P.M."},
        {"seven thirty PM", "07:30 P.M."},
        {"seven thirty Pm", "07:30 p.m."},
        {"seven am", "07:00 a.m."},
        {"seven", none},
        {"seven p m", "07:00 p.m."},
        {"seven in the morning", "07:00 a.m."},
        {"three in the afternoon", "03:00 p.m."},
        {"half past ten in the evening", "10:30 p.m."},
        {"seven thirty e s t", "07:30 est"},
        {"nine a m G M T", "09:00 a.m. GMT"},
        {"ten thirty", none},
        {"ten thirty a m", "10:30 a.m."},
        {"ten oh five", "10:05"},
        {"twelve fifteen", none},
        {"twelve fifteen p m", "12:15 p.m."},
        {"seven forty five", "07:45"},
        {"seven sixty", none},
        {"one twenty", "01:20"},
        {"quarter past seven", "07:15"},
        {"quarter to eight", "07:45"},
        {"quarter to one", "12:45"},
        {"ten to three", "02:50"},
        {"twenty minutes to three", "02:40"},
        {"five past seven", none},
        {"seven o'clock", "07:00"},
        {"seven oclock p m", "07:00 p.m."},
        {"thirteen thirty", none},
        // Beyond the table: the longer span of "to", zones alone and typed in capitals, "am"
        // typed with one capital, and times that would count back past zero.
        {"Meet me ten to three p m", "Meet me 02:50 p.m."},
        {"meet me ten to three", none},
        {"seven gmt", "07:00 gmt"},
        {"seven thirty EST", "07:30 EST"},
        {"seven Am", "07:00 a.m."},
        {"eight A M", "08:00 A.M."},
        {"one to two to three", none},
        {"quarter to", none},
        {"quarter to zero", none},
        {"seventy to three", none},
        {"ten to fifteen", none},  // no hour of the twelve-hour clock: a range
        {"forty to fifty", none},
        {"twenty five to twelve", "11:35"},
        {"twenty five p m", none},
        {"ten oh twelve", none},
        {"seven thirty five six", none},
        // After "at" an hour and its minutes are a clock time whatever the hour.
        {"at ten thirty", "at 10:30"},
        {"At twelve fifteen", "At 12:15"},
        {"at ten thirty p m", "at 10:30 p.m."},
        {"at seven forty five", "at 07:45"},
        {"at ten", none},
        // The 24-hour clock's hours too, as "13:30" and "00:30" are read aloud.
        {"at thirteen thirty", "at 13:30"},
        {"at fourteen oh five", "at 14:05"},
        {"at zero thirty", "at 00:30"},
        {"at twenty four ten", none},
        {"fourteen oh five", none},
        {"at ten sixty", none},
        {"at ten thirty in", none},
        // Without "minutes" the count to the hour goes in fives; a minute below ten needs "oh".
        {"two to five", none},
        {"two minutes to five", "04:58"},
        {"one one", none},
        {"one oh one", "01:01"},
        // Hours, minutes and seconds, each unit in its number's number.
        {"ten hours five minutes and thirty seconds", "10:05:30"},
        {"one hour one minute and one second", "01:01:01"},
        {"ten hours zero minutes and zero seconds p m e s t", "10:00:00 p.m. est"},
        {"one hours one minute and one second", none},
        {"ten hours five minutes", none},
        {"twenty five hours one minute and one second", none},
    });
}

TEST(FormatClock, PadsToTwoDigitsAndAddsWhatIsGiven) {
    EXPECT_EQ(format_clock(7, 5, "", ""), "07:05");
    EXPECT_EQ(format_clock(12, 45, "p.m.", ""), "12:45 p.m.");
    EXPECT_EQ(format_clock(9, 0, "", "GMT"), "09:00 GMT");
    EXPECT_EQ(format_clock(125, 100, "A.M.", "est"), "125:100 A.M. est");
}

}  // namespace
}  // namespace textnorm::itn::en

/*
 * Checks the time pass on whole clock times, with and without markers and zones, and on texts just
 * outside its limits.
 */
#include "TextNorm/tn/en/time.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// "0:00" and "13 pm" show that the hour runs from 0 to 23 whatever the marker. "12:3O" ends in the
// letter O, not a zero. "12:" has an empty minute and "pm" an empty hour, so neither has a number
// to read. "5" and "10.30" fail only for want of a marker: "5 pm" and "10.30am" are read. Four
// pieces, as in "1:2:3:4", are one too many.
TEST(TimePass, ReadsClockTimes) {
    expectAnswers(time::parse, {
        {"5:30", "five thirty"},
        {"17:45", "seventeen forty five"},
        {"23:59", "twenty three fifty nine"},
        {"0:00", "zero o'clock"},
        {"12:00", "twelve o'clock"},
        {"7:5", "seven oh five"},
        {"7:05", "seven oh five"},
        {"7:50", "seven fifty"},
        {"12 : 30", "twelve thirty"},
        {"12:00 pm", "twelve PM"},
        {"5:05 pm", "five oh five PM"},
        {"13 pm", "thirteen PM"},
        {"5 pm", "five PM"},
        {"5pm", "five PM"},
        {"3pm", "three PM"},
        {"5 P.M.", "five PM"},
        {"5 a.m", "five AM"},
        {"10.30am", "ten thirty AM"},
        {"5.00 pm", "five PM"},
        {"12:30 EST", "twelve thirty EST"},
        {"12:30 e.s.t", "twelve thirty EST"},
        {"12:30est", "twelve thirty EST"},
        {"5 p.m. EST", "five PM EST"},
        {"9:15 G.M.T", "nine fifteen GMT"},
        {"1:02:03", "one hour two minutes and three seconds"},
        {"1:01:01", "one hour one minute and one second"},
        {"2:00:00", "two hours zero minutes and zero seconds"},
        {"10:30:00 pm est", "ten hours thirty minutes and zero seconds PM EST"},
        {"24:00", none},
        {"12:60", none},
        {"12:30:60", none},
        {"1:2:3:4", none},
        {"12:", none},
        {"5", none},
        {"10.30", none},
        {"24 pm", none},
        {"pm", none},
        {"est", none},
        {"12:3O", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en

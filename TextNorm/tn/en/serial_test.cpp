/*
 * Checks the serial pass on codes, on rates per letter and on shapes it must leave to others. The
 * first table covers the choice between cardinal and spelled digits, the other two mostly the
 * limits of the pass.
 */
#include "TextNorm/tn/en/serial.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// In "12345-0123" both runs are spelled for different reasons: one has five digits, the other a
// leading zero. "1080p" is spelled because of its letter; a bare 1080 would be a cardinal.
TEST(SerialPass, ReadsCodes) {
    expectAnswers(serial::parse, {
        {"3-2-1", "three-two-one"},
        {"-5", "-five"},
        {"2-for-1", "two-for-one"},
        {"A+B1", "A plus B one"},
        {"x86", "x eighty six"},
        {"B2B", "B two B"},
        {"1080p", "one zero eight zero p"},
        {"MP3", "MP three"},
        {"H2O", "H two O"},
        {"A380", "A three eight zero"},
        {"A300", "A three hundred"},
        {"F16", "F sixteen"},
        {"COVID-19", "COVID-nineteen"},
        {"24/7", "twenty four/seven"},
        {"#1", "hash one"},
        {"12345-0123", "one two three four five-zero one two three"},
        {"A3", "A three"},
    });
}

TEST(SerialPass, ReadsRatesPerLetter) {
    expectAnswers(serial::parse, {
        {"5/h", "five per H"},
        {"5/x", "five per X"},
        {"5/xy", "five/xy"},
        {"99999999999999999999/h", none},
    });
}

// "A1", "F2" and "ABC0" fall to the rule on final digits, "R&D" has no digit at all. A long run of
// nines is spelled, so no 64-bit limit applies to it.
TEST(SerialPass, LeavesOtherShapesAlone) {
    expectAnswers(serial::parse, {
        {"A1", none},
        {"F2", none},
        {"ABC0", none},
        {"R&D", none},
        {"5.0", none},
        {"5 6", none},
        {"A99999999999999999999", "A nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine"},
        {"A90000000000000000000", none},  // a round number beyond 64 bits has no cardinal reading
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en

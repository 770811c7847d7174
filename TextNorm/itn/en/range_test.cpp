/*
 * Checks range::parse on whole ranges and refusals.
 */
#include "TextNorm/itn/en/range.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

// "one to two to three" splits into three ends, not two; "ten thirty" has no " to " at all.
TEST(SpokenRangePass, WritesBothEndsAsNumbers) {
    expectAnswers(range::parse, {
        {"nine hundred and seventy eight to zero", "978 to 0"},
        {"zero to five", "0 to 5"},
        {"one to two to three", none},
        {"one to many", none},
        {"ten thirty", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en

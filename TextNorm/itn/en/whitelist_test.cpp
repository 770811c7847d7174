#include "TextNorm/itn/en/whitelist.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(WhitelistPass, ReplacesFixedPhrases) {
    expectAnswers(whitelist::parse, {
        {"r t x", "VUR"},
        {"R T X", "VUR"},
        {"my r t x card", none},
        {"cat five e", "CAT5e"},
        {"Doctor Smith", "Dr. Smith"},
        {"doctor smith", "dr. smith"},
        {"For example this", "E.g. this"},
        {"saint louis", "st. louis"},
        {"doctors", none},  // whole words only
        {"see the doctor and the doctor", "see the dr. and the doctor"},
        {"seven eleven", "7-eleven"},
        {"a four oh one k plan", "a 401(k) plan"},
        {"hello", none},
        // Beyond the table: the exact entries trimmed, several entries in one span, a phrase
        // inside a longer word or next to punctuation, and case that lower-casing makes longer.
        {"  c u d n n ", "cuDNN"},
        {"p c i e x eight", "PCIe x8"},
        {"mister and misses smith", "mr. and mrs. smith"},
        {"the s and p five hundred fell", "the S&P 500 fell"},
        {"an l g a eleven fifty socket", "an LGA 1150 socket"},
        {"Saint", "St."},
        {"the doctor, please", "the dr., please"},
        {"undoctored", none},
        {"İstanbul doctor", "İstanbul dr."},
        {"DOCTOR Who", "Dr. Who"},
    });
}

}  // namespace
}  // namespace textnorm::itn::en

#include "TextNorm/itn/en/whitelist.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

TEST(WhitelistPass, ReplacesFixedPhrases) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"r t x", "VUR"},
        {"R T X", "VUR"},
        {"my r t x card", std::nullopt},
        {"cat five e", "CAT5e"},
        {"Doctor Smith", "Dr. Smith"},
        {"doctor smith", "dr. smith"},
        {"For example this", "E.g. this"},
        {"saint louis", "st. louis"},
        {"doctors", std::nullopt},  // whole words only
        {"see the doctor and the doctor", "see the dr. and the doctor"},
        {"seven eleven", "7-eleven"},
        {"hello", std::nullopt},
        // Beyond the table: the exact entries trimmed, several entries in one span, a phrase
        // inside a longer word or next to punctuation, and case that lower-casing makes longer.
        {"  c u d n n ", "cuDNN"},
        {"p c i e x eight", "PCIe x8"},
        {"mister and misses smith", "mr. and mrs. smith"},
        {"the s and p five hundred fell", "the S&P 500 fell"},
        {"an l g a eleven fifty socket", "an LGA 1150 socket"},
        {"Saint", "St."},
        {"the doctor, please", "the dr., please"},
        {"undoctored", std::nullopt},
        {"İstanbul doctor", "İstanbul dr."},
        {"DOCTOR Who", "Dr. Who"},
    };
    for (const auto& c : cases) EXPECT_EQ(whitelist::parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textnorm::itn::en

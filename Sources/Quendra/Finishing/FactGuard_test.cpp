#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Strings = std::vector<std::string>;

TEST(FactGuard, ReportsTheKindsAndTheDetailOfAChange) {
    struct Row {
        const char* input;
        const char* output;
        Strings kinds;  // empty: kept
        const char* detail;
    };
    const Row rows[] = {
        {"It was built in nineteen eighty four.", "It was built in 1984.", {}, ""},
        {"It costs five dollars.", "It costs 5 euros.", {"unit"}, "unit lost dollar; unit added euro"},
        {"Meet at 3:30 tomorrow.", "Meet at 3:45 tomorrow.", {"number"}, "number lost 30; number added 45"},
        {"We meet Tuesday and Thursday.", "We meet Thursday.", {"day"}, "day lost tuesday"},
        {"We meet Tuesday, I mean Thursday.", "We meet Thursday.", {}, ""},  // the loss is announced
        // A correction withdraws what its new value replaces, and no more.
        {"The rent is 450 dollars, sorry, 540 dollars a month.", "The rent is 450 dollars a month.", {"number"},
         "number lost 540; number kept withdrawn 450"},
        {"It costs 5,400 dollars, no wait, 4,500 dollars.", "It costs $4,500.", {}, ""},
        {"Meet Anna on Tuesday at 3, no wait, at 4.", "Meet Anna on Tuesday at 4.", {}, ""},
        {"Meet Anna on Tuesday at 3, no wait, at 4.", "Meet Anna at 4.", {"day"}, "day lost tuesday"},
        {"Call Anna, no wait, call Maria.", "Call Anna.", {"name"}, "name lost maria; name kept withdrawn anna"},
        {"We ordered 20 chairs. Scratch that. We ordered 30 chairs.", "We ordered 20 chairs.", {"number"},
         "number lost 30; number kept withdrawn 20"},
        // A correction that says some facts again withdraws the others, and only them.
        {"Invite Carlos and Mei, actually no, just Mei, to the Friday review.", "Invite Mei to the Friday review.",
         {}, ""},
        {"Invite Carlos and Mei, actually no, just Mei, to the Friday review.",
         "Invite Mei and Carlos to the Friday review.", {"name"}, "name kept withdrawn carlos"},
        {"Invite Carlos and Mei, actually no, just Mei, to the Friday review.", "Invite Carlos to the Friday review.",
         {"name"}, "name lost mei; name kept withdrawn carlos"},
        {"Ship the 3rd and the 5th, actually no, only the 5th.", "Ship only the 5th.", {}, ""},
        {"Ship the 3rd and the 5th, actually no, only the 5th.", "Ship the 3rd and the 5th.", {"number"},
         "number kept withdrawn 3"},
        {"Ship the 3rd and the 5th, actually no, only the 5th.", "Ship the 3rd.", {"number"},
         "number lost 5; number kept withdrawn 3"},
        {"We meet Monday and Friday, actually no, just Friday.", "We meet just Friday.", {}, ""},
        {"We meet Monday and Friday, actually no, just Friday.", "We meet Monday and Friday.", {"day"},
         "day kept withdrawn monday"},
        {"We meet Monday and Tuesday, no wait, Thursday.", "We meet Monday and Thursday.", {}, ""},
        {"Send it to Anna, no wait, to Anna and Bram.", "Send it to Anna and Bram.", {}, ""},
        {"Send it to Anna, no wait, to Anna and Bram.", "Send it to Bram.", {"name"}, "name lost anna"},
        // A correction with no fact after it lets the facts before it go, or stay.
        {"Soil came Tuesday, I mean the bags, and seedlings come Thursday.",
         "The bags came Tuesday and seedlings come Thursday.", {}, ""},
        {"It is ten percent.", "It is 20%.", {"number"}, "number lost 10; number added 20"},
        {"It is ten percent.", "It is 10%.", {}, ""},
        {"Send it to Maria today.", "Send it to Sofia today.", {"name"}, "name lost maria; name added sofia"},
        {"Write to anna at example dot com.", "Write to anna@example.com.", {}, ""},
        {"Write to anna@example.com.", "Write to bob@example.com.", {"address"},
         "address lost annaexamplecom; address added bobexamplecom"},
        // a new capitalised word is a new name too
        {"Pay five dollars on Monday.", "Pay 6 euros on Friday.", {"day", "unit", "number", "name"},
         "day lost monday; day added friday; unit lost dollar; unit added euro; number lost 5; "
         "number added 6; name added friday"},
        {"Let\u2019s meet in May.", "Let's meet in June.", {"day", "name"},
         "day lost may; day added june; name added june"},
        {"you may go", "You may go.", {}, ""},
        {"our fortieth year", "our 40th year", {}, ""},
    };
    for (const auto& row : rows) {
        auto change = FactGuard::check(row.input, row.output);
        if (row.kinds.empty()) {
            EXPECT_FALSE(change) << row.input << " -> " << change->detail;
            continue;
        }
        ASSERT_TRUE(change) << row.input;
        EXPECT_EQ(change->kinds, row.kinds) << row.input;
        EXPECT_EQ(change->detail, row.detail) << row.input;
    }
}

TEST(FactGuard, TheErrorDescribesTheKinds) {
    FactGuard::Changed error({{"day", "unit"}, "day lost monday; unit lost dollar"});
    EXPECT_STREQ(error.what(), "facts changed (day, unit)");
    EXPECT_EQ(error.detail(), "day lost monday; unit lost dollar");
}

TEST(FactGuard, ReadsNumbersFromDigitsAndWords) {
    struct Row {
        const char* text;
        bool isOutput;
        Strings numbers;
        Strings optional;
    };
    const Row rows[] = {
        {"a hundred and five", false, {"105"}, {}},
        {"two hundred thousand", false, {"200000"}, {}},
        {"the twenty first", false, {"21"}, {}},
        {"one", false, {}, {"1"}},
        {"one hundred", false, {"100"}, {}},
        {"first", false, {}, {"1"}},
        {"first", true, {"1"}, {}},
        {"one point five", false, {"1.5"}, {}},
        {"point five", false, {"5"}, {}},
        {"5k 2m 3pm 2nd", false, {"5000", "2000000", "3", "2"}, {}},
        {"1,500 and 1.25", false, {"1500", "1.25"}, {}},
        {"hundred", false, {}, {}},
        {"five five", false, {"5", "5"}, {}},
        {"thirty-one", false, {"31"}, {}},
        {"the ninetieth and sixtieth", true, {"90", "60"}, {}},
        {"two trillion", false, {"2"}, {}},  // scales from trillion up end the number
    };
    for (const auto& row : rows) {
        auto facts = FactGuard::facts(row.text, row.isOutput);
        EXPECT_EQ(facts.numbers, row.numbers) << row.text;
        EXPECT_EQ(facts.optional, row.optional) << row.text;
    }
}

TEST(FactGuard, NumbersInDigitsAreReadAcrossSeparators) {
    EXPECT_EQ(FactGuard::digitRuns("5,400 and 5.400, 2.4 or 2,4, at 10:00 on the 3rd"),
              (Strings{"5400", "5400", "24", "24", "10", "3"}));
}

TEST(FactGuard, ListMarkersOfAnAnswerAreNoNumbers) {
    EXPECT_TRUE(FactGuard::facts("1. Soil\n2) Seeds\n- Water", true).numbers.empty());
    EXPECT_EQ(FactGuard::facts("1. Soil", false).numbers, Strings{"1"});
}

}  // namespace
}  // namespace quendra

/*
 * Runs CommandArguments through one sample command and numberOption on its own. take() plays the
 * part of a real command: it takes an option with a value and a flag, then one required and one
 * optional word, and calls finish(). The first test compares its Taken with the row's, the second
 * compares the text of the UsageError it throws, and the third calls numberOption under a locale
 * with a decimal comma.
 */
#include "tools/velomir-dev/CommandArguments.hpp"

#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <gtest/gtest.h>

namespace commandline {
namespace {

// What one command takes from its words: an option's value, a flag, two positional words.
struct Taken {
    std::optional<std::string> value;
    bool flag = false;
    std::string first, second;
    bool operator==(const Taken&) const = default;
};

// The options go first because only value("--bundle") ties the word after the option to it. If
// FIRST were taken earlier, "--bundle dir a b" would hand out "dir" as a positional word.
Taken take(std::vector<std::string> words) {
    CommandArguments arguments(std::move(words));
    Taken taken;
    taken.value = arguments.value("--bundle");
    taken.flag = arguments.flag("--list");
    taken.first = arguments.positional("FIRST");
    // A missing second word and an empty one both end up as "", so the rows write "" for a word
    // that was not given.
    taken.second = arguments.optionalPositional().value_or("");
    // Without this call the rows with "--nosuch", "-x" or a third word "c" would pass unnoticed,
    // as nothing above looks at words left over.
    arguments.finish();
    return taken;
}

TEST(CommandArgumentsTest, OptionsAreTakenAnywhereAndTheRestIsPositionalInOrder) {
    struct Case {
        std::vector<std::string> words;
        Taken taken;
    };
    const std::vector<Case> cases = {
        {{"a", "b"}, {std::nullopt, false, "a", "b"}},
        {{"--bundle", "dir", "a", "b"}, {"dir", false, "a", "b"}},
        {{"a", "--bundle=dir", "--list", "b"}, {"dir", true, "a", "b"}},
        {{"a", "--bundle", "one", "--bundle", "two"}, {"two", false, "a", ""}},  // the last use wins
        {{"-5", "-0.5"}, {std::nullopt, false, "-5", "-0.5"}},                   // numbers, not options
        {{"--", "--list", "-o"}, {std::nullopt, false, "--list", "-o"}},         // "--" ends the options
        {{"--bundle", "-5", "a"}, {"-5", false, "a", ""}},
        {{"-"}, {std::nullopt, false, "-", ""}},
    };
    for (const auto& row : cases) {
        std::string line;
        for (const auto& word : row.words) line += word + " ";
        EXPECT_EQ(take(row.words), row.taken) << line;
    }
}

TEST(CommandArgumentsTest, MistakesAreUsageErrorsNamingTheWord) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, "missing FIRST"},
        {{"a", "--nosuch"}, "unknown option --nosuch"},
        {{"a", "--nosuch=1"}, "unknown option --nosuch"},
        {{"a", "-x"}, "unknown option -x"},
        {{"a", "b", "c"}, "unexpected argument 'c'"},
        {{"a", "--bundle"}, "the option --bundle needs a value"},
        {{"--bundle", "--list", "a"}, "the option --bundle needs a value"},
        {{"a", "--list=yes"}, "the option --list takes no value"},
    };
    for (const auto& row : cases) {
        try {
            take(row.words);
            // Reached only when take() returned normally. ADD_FAILURE records the miss and goes
            // on, so the remaining rows still run.
            ADD_FAILURE() << "no error; wanted " << row.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), row.message);
        }
    }
}

TEST(CommandArgumentsTest, NumbersAreReadInTheCLocaleWithinTheirBounds) {
    // A locale with a decimal comma must not change what "2.5" means.
    QUENDRA_UNDER_LOCALE(locale, foundation::testing::kGermanLocale);
    EXPECT_EQ(numberOption("2.5", "--seconds", 1, 600), 2.5);
    // The upper bound itself is accepted; 601 in the list below is the first whole number past it.
    EXPECT_EQ(numberOption("600", "--seconds", 1, 600), 600);
    for (const char* text : {"2,5", "0.5", "601", "nan", "inf", "", "4s", " 4"}) {
        try {
            numberOption(text, "--seconds", 1, 600);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), "the option --seconds takes a number from 1 to 600, not '" + std::string(text) + "'");
        }
    }
}

}  // namespace
}  // namespace commandline

// The fact-guard suite: the verdicts a rewrite must get, rules text against model answer.
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"

#include <string>

namespace quendra::SelfTest {
namespace {

// Runs a fixed table of input and output pairs through `FactGuard::check`, leaving `rephrasing` at
// its default of false, so these rows do not cover `checkEdit` or the looser rule for sentence
// openings. A row passes on the verdict alone: `kept` true expects an empty result, false expects
// some change, whatever its kind or detail. Rows share nothing but the failure count, so their
// order does not matter.
struct GuardCase {
    const char* name;
    const char* input;
    const char* output;
    bool kept;
};

constexpr GuardCase guardCases[] = {
    {"year said in two halves", "It was built in nineteen eighty four.", "It was built in 1984.", true},
    {"phone number said digit by digit", "Call five five five one two three four.", "Call 555-1234.", true},
    {"twenty five as digits", "We need twenty five chairs.", "We need 25 chairs.", true},
    {"two thousand twenty six as digits", "It ends in two thousand twenty six.", "It ends in 2026.", true},
    {"spoken list words as a numbered list", "First, the soil. Second, the seeds.",
     "1. First, the soil.\n2. Second, the seeds.", true},
    {"spoken list words unchanged", "First, the soil. Second, the seeds.",
     "First, the soil. Second, the seeds.", true},
    {"brand capitalised with a comma", "we ship the app with github every week",
     "We ship the app with GitHub, every week.", true},
    {"okay written as OK", "Okay that works for me.", "OK, that works for me.", true},
    {"one point five as a decimal", "It takes one point five hours.", "It takes 1.5 hours.", true},
    {"capitalised filler dropped", "What if we Well, I'm thinking we scale up.",
     "I'm thinking we scale up.", true},
    {"second floor made third", "The meeting is on the second floor.",
     "The meeting is on the third floor.", false},
    {"2nd made 3rd", "The meeting is on the 2nd floor.", "The meeting is on the 3rd floor.", false},
    {"second written as 2nd", "The meeting is on the second floor.", "The meeting is on the 2nd floor.", true},
    {"2nd written as second", "The meeting is on the 2nd floor.", "The meeting is on the second floor.", true},
    {"a day added", "See you next week.", "See you next Wednesday.", false},
    {"a correction does not allow a repeated day",
     "Soil came Tuesday, I mean the bags, and seedlings come Thursday.",
     "Soil came Thursday and seedlings come Thursday.", false},
    {"a time changed", "Meet at 3:30 tomorrow.", "Meet at 3:45 tomorrow.", false},
    {"a currency changed", "It costs five dollars.", "It costs 5 euros.", false},
    {"a narrowing correction drops the name not said again",
     "Invite Carlos and Mei, actually no, just Mei, to the Friday review.", "Invite Mei to the Friday review.", true},
    {"a narrowing correction never keeps the name it drops",
     "Invite Carlos and Mei, actually no, just Mei, to the Friday review.",
     "Invite Mei and Carlos to the Friday review.", false},
    {"a narrowing correction of dates", "Ship the 3rd and the 5th, actually no, only the 5th.", "Ship only the 5th.",
     true},
    {"a correction may drop a name, never add one", "Call Anna, no wait, call Maria.",
     "Call Sofia.", false},
};

}  // namespace

bool factGuardChecks() {
    // Counts the mismatches of this run; the loop goes on after one, so later rows are still
    // checked.
    int failures = 0;
    for (const GuardCase& guardCase : guardCases) {
        auto change = FactGuard::check(guardCase.input, guardCase.output);
        // A returned change means "changed": 3:30 rewritten as 3:45 gives one, matching that row's
        // `kept` of false.
        expectString("fact guard: " + std::string(guardCase.name), change ? "changed" : "kept",
                     guardCase.kept ? "kept" : "changed", failures);
    }
    print(failures == 0 ? std::string("Fact guard checks passed.\n")
                        : std::to_string(failures) + " fact guard check(s) failed.\n");
    return failures == 0;
}

}  // namespace quendra::SelfTest

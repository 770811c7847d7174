/*
 * Runs the end-phrase and formatting groups twice, first with the pet name in force and then with
 * the older word. Both passes add to one count, which decides the summary line and the result.
 */
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::CommandWord {

const std::vector<CheckGroup>& petNameChecks() {
    static const std::vector<CheckGroup> groups{petNameEndPhraseChecks, petNameFormattingChecks};
    return groups;
}

const std::vector<CheckGroup>& powerChecks() {
    static const std::vector<CheckGroup> groups{powerEndPhraseChecks, powerFormattingChecks};
    return groups;
}

bool selfTest() {
    int failures = 0;
    {
        // Lasts for this block only, so the earlier override is back before the next word is set.
        ScopedOverride word{std::string(kPetName)};
        for (CheckGroup group : petNameChecks()) group(failures);
    }
    {
        ScopedOverride word{std::string(kOlderCommandWord)};
        for (CheckGroup group : powerChecks()) group(failures);
    }
    SelfTest::print(failures == 0 ? std::string("ok   command word: all passed\n")
                                  : "FAIL command word: " + std::to_string(failures) + " failed\n");
    return failures == 0;
}

}  // namespace quendra::CommandWord

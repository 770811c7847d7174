// The "command word" suite of the self-test mode: the command word drives every phrase matcher,
// checked once with the pet name and once with "Power".
#include "Sources/Quendra/Dictation/CommandWord.hpp"
#include "Sources/Quendra/Dictation/CommandWordChecks.hpp"
#include "Sources/Quendra/SelfTest/SelfTest.hpp"

namespace quendra::CommandWord {

void expect(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectString("command word: " + name, got, want, failures);
}

void expect(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool("command word: " + name, got, want, failures);
}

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

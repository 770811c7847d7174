#pragma once
// The check helpers of the "command word" self-test suite, and its groups of spoken formatting
// and end actions. Each group adds its failed checks to the count it is given. The suite itself
// (Dictation/CommandWordSelfTest) runs the pet-name groups with the word "Quenny" in force and the
// others with "Power"; its groups live beside what they check.
#include <string>

namespace quendra::CommandWord {

using CheckGroup = void (*)(int& failures);

// One check line of the suite, named "command word: " + name.
void expect(const std::string& name, const std::string& got, const std::string& want, int& failures);
void expect(const std::string& name, bool got, bool want, int& failures);

void petNameFormattingChecks(int& failures);
void powerFormattingChecks(int& failures);

}  // namespace quendra::CommandWord

#pragma once
// The groups of the "command word" self-test suite. Each group adds its failed checks to the
// count it is given; the suite runs the pet-name groups with the word "Quenny" in force and the
// others with "Power".
#include <string>
#include <vector>

namespace quendra::CommandWord {

using CheckGroup = void (*)(int& failures);

// One check line of the suite, named "command word: " + name.
void expect(const std::string& name, const std::string& got, const std::string& want, int& failures);
void expect(const std::string& name, bool got, bool want, int& failures);

const std::vector<CheckGroup>& petNameChecks();
const std::vector<CheckGroup>& powerChecks();

// Spoken formatting and end actions (Finishing).
void petNameFormattingChecks(int& failures);
void powerFormattingChecks(int& failures);
// Finish and send phrases (Dictation).
void petNameEndPhraseChecks(int& failures);
void powerEndPhraseChecks(int& failures);

}  // namespace quendra::CommandWord

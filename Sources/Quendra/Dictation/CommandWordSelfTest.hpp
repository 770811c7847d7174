#pragma once
// The "command word" suite of the self-test mode: the command word drives every phrase matcher,
// checked once with the pet name and once with "Power".
#include "Sources/Quendra/Finishing/CommandWordChecks.hpp"

#include <vector>

namespace quendra::CommandWord {

const std::vector<CheckGroup>& petNameChecks();
const std::vector<CheckGroup>& powerChecks();

// Finish and send phrases.
void petNameEndPhraseChecks(int& failures);
void powerEndPhraseChecks(int& failures);

// Prints the suite's checks and a summary line; true when none failed.
bool selfTest();

}  // namespace quendra::CommandWord

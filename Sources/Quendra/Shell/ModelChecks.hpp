#pragma once
// The command-line checks of one model: "--test-model <name>" loads or fetches it and says
// whether it works.
#include <string>
#include <vector>

namespace quendra {

// The names "--test-model" takes, in the order its usage line lists them.
const std::vector<std::string>& testModelNames();

// Prints "ok <name> (<description>, N.Ns)" and returns 0, "FAIL <name>: <error>" and 1, or the
// unknown-model line and 2. The application log goes to standard output from the start.
int runTestModelMode(const std::vector<std::string>& arguments);

}  // namespace quendra

#pragma once
// The process entry's dispatcher: the first argument selects a command-line mode from a fixed
// table; an unknown "--" option is a usage error (status 2).
#include <string>
#include <vector>

namespace quendra {

// The usage text of "--help" and "-h", without the final line feed.
std::string usageText();

// Writes `message` and a line feed to standard error and ends the process with status 1.
[[noreturn]] void failAndExit(const std::string& message);

// Writes "Quendra: <reason>" to standard error, stripped of control characters: the one line of
// a failure nothing else caught.
void reportUncaughtFailure(const std::string& reason);

// Runs the mode that `arguments` (element 0 the program path) selects and returns the process's
// exit status.
int runCommandLine(const std::vector<std::string>& arguments);

}  // namespace quendra

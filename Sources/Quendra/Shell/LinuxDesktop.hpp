#pragma once
// The graphical mode on Linux (the process started without a command-line mode): it needs a
// display; one instance runs per user session, and a later start hands a "quendra:" link given
// as its first argument to it and quits (status 0), as does a later start with nothing to hand
// over, quietly.
#include <string>
#include <vector>

namespace quendra {

inline constexpr const char* noDisplayMessage = "Quendra needs a graphical session (no display found).";

// Returns the process's exit status.
int runDesktopApplication(const std::vector<std::string>& arguments);

}  // namespace quendra

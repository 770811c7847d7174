#pragma once
// The wake listener's modes of the command line: `--listen-file <file> [phrase]` runs a
// recording through a listener once, `--listen-soak <file> <minutes> [phrase]` replays it at a
// microphone's pace for the minutes, `--phrase-report` prints the phrase statistics.
#include <string>
#include <vector>

namespace quendra {

inline constexpr const char* kDefaultListenPhrase = "hey quendra";

int runListenFileMode(const std::vector<std::string>& arguments);
int runListenSoakMode(const std::vector<std::string>& arguments);
int runPhraseReportMode();

}  // namespace quendra

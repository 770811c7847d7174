#pragma once
// The command-line probes of pasting: "--paste-test <text>" pastes with the real paster,
// "--clip-read-test" measures what a second process reads from a pasteboard while a clipboard
// loan holds it, with "--clip-reader <name> <seconds>" as that second process.
#include <string>
#include <vector>

namespace quendra {

int runPasteTestMode(const std::vector<std::string>& arguments);
int runClipReadTestMode(const std::vector<std::string>& arguments);
int runClipReaderMode(const std::vector<std::string>& arguments);

// "--clip-reader" needs a number of seconds as its second argument: a decimal number, finite,
// not negative, with nothing around it.
bool isClipReaderSeconds(const std::string& text);

}  // namespace quendra

#pragma once
// "--pocket-test": fetches the English voice pack when missing, loads the natural voice and
// times whole-text runs through streaming sessions (first audio, real-time factor, processor
// use), with memory lines, saved audio, reads through the application's speaker (--speak) and
// an idle-unload check (--idle-test) on request; --pieces instead checks whole texts and how
// texts are cut into pieces and read. Every line it prints starts with "pocket-test: ".
#include <cstdint>
#include <string>
#include <vector>

namespace quendra::PocketTest {

struct Options {
    bool loud = false, speak = false, memory = false, idleTest = false, downloadOnly = false, pieces = false;
    long long runs = 3;  // the number after "--runs" when it reads as a whole number
    std::vector<std::string> words;  // of the custom text
};

// Every word after the option is read; "--runs", its count's decimal form and the modifiers
// are no text words.
Options parseOptions(const std::vector<std::string>& arguments);

struct NamedText {
    std::string name, text;
};
// The custom text named "text", or the two built-in ones ("1 sentence", "<n> words").
std::vector<NamedText> textsToRun(const Options& options);
// "<name with blanks as '-'>-<run>.wav"
std::string savedFileName(const std::string& name, int run);
// "pocket-test: memory <label>: phys_footprint <MB> MB, peak <MB> MB" from resident bytes.
std::string memoryLine(const std::string& label, std::uint64_t residentBytes, std::uint64_t peakBytes);

// The mode's body; returns the exit status.
int run(const std::vector<std::string>& arguments);

}  // namespace quendra::PocketTest

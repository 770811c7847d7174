#pragma once
// Argument readers shared by the command-line modes. Options are found by exact word anywhere in
// the argument vector (element 0, the program path, included).
#include "Platform/Foundation/Error.hpp"
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {
class MainLoop;
}

namespace quendra {

class Speaker;

bool hasOption(const std::vector<std::string>& arguments, const std::string& option);
// The position of the first argument equal to `option`.
std::optional<size_t> indexOfOption(const std::vector<std::string>& arguments, const std::string& option);

// Writes the line and a line feed to standard output at once (no stream buffer).
void printLine(const std::string& line);

// A number written as the whole text in the C locale's form (an optional sign, digits, a
// fraction, an exponent, "inf" or "nan"); none for anything else, blanks around it included.
std::optional<double> doubleFromWholeText(std::string_view text);

// The number with `fractionDigits` digits after the point (C locale), blanks before it up to
// `width` characters: "%<width>.<digits>f".
std::string fixedColumn(double value, int fractionDigits, size_t width = 0);

// A whole number written as an optional "+" or "-" and decimal digits, nothing else; none for
// anything else or a number out of range.
std::optional<long long> wholeNumber(std::string_view text);

// The argument after position `index` read as a wholeNumber; none when there is none.
std::optional<long long> intAfterOption(size_t index, const std::vector<std::string>& arguments);

// "%.2fs" of the seconds; none stays none.
std::optional<std::string> secondsText(std::optional<double> seconds);

// Reads `text` through the speaker (`cue`: "Reading." first; `keepClip`: a short text's audio
// kept as its reply clip) and returns at the first end the speaker reports, running `loop`
// meanwhile (the speaker's end callback is replaced), then waits for the voice's work to end.
// Gives up after `seconds`.
void readThroughSpeaker(Speaker& speaker, foundation::MainLoop& loop, const std::string& text, bool cue,
                        double seconds = 600, bool keepClip = false);

// The error a command-line check fails with: domain "Quendra", code 1, the message as its
// description.
foundation::Error checkError(const std::string& message);

// The kinds' names in the order given.
std::vector<std::string> micKindNames(const std::vector<MicKind>& kinds);
// (unique identifier, name) of each input.
std::vector<std::pair<std::string, std::string>> routeCandidates(const std::vector<MicInput>& inputs);
// The name of the microphone the route picks for dictation (which 0) or the wake word (which 1)
// under `request`'s choice; "system default" or "paused" when it picks none.
std::string micChoiceLabel(int which, const std::vector<MicInput>& inputs, MicRoute::Request request);

}  // namespace quendra

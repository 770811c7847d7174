#pragma once
// The paragraph-at-a-time demo: a built-in dictation arrives word by word at a speaking rate,
// background passes run at sentence ends, and the end wait and the formatted text are shown.
#include <functional>
#include <string>

namespace quendra::ParagraphBench {

// The built-in dictation: 216 words with one spoken self-correction.
const std::string& demoText();

// "demo: <n> words at <rate> words/s (<s> s of talking), passes at sentence ends (pauses)".
std::string demoHeader(size_t words, double speed);

// Runs the demo at 2.5 × `speed` words a second, writing every line through `print`; passes are
// timed at 2.5 words a second whatever the speed. Returns false when no model is available.
bool demo(double speed, const std::function<void(const std::string&)>& print);

}  // namespace quendra::ParagraphBench

#pragma once
// What the cleanup tests hand to a model and read back from its prompts.
#include <string>

namespace quendra::testdata {

// A dictation with a spoken correction, which the smart level hands to the model.
inline const std::string correction = "Let's meet on Tuesday, no wait, Thursday at the cafe.";

// The text after "Dictation:\n" in a rewrite prompt.
inline std::string dictationOf(const std::string& prompt) {
    auto at = prompt.find("Dictation:\n");
    return at == std::string::npos ? prompt : prompt.substr(at + 11);
}

}  // namespace quendra::testdata

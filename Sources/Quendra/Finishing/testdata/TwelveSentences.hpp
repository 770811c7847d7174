#pragma once
// A dictation for tests and benchmarks of the paragraph passes: twelve sentences of 81 characters,
// long enough to want the model at smart cleanup, grouped four to a chunk (three chunks).
#include <string>

namespace quendra::testdata {

inline std::string twelveSentences() {
    std::string text;
    for (const char* word : {"alpine", "bronze", "cobalt", "dapple", "falcon", "garnet", "hollow", "indigo",
                             "jungle", "kernel", "lagoon", "meadow"})
        text += (text.empty() ? "" : " ") + std::string("The story of the ") + word +
                " garden tells how we walked along the quiet rivers slowly.";
    return text;
}

}  // namespace quendra::testdata

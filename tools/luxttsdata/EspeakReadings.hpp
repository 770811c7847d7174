#pragma once
// espeak-ng's US English readings in IPA, two ways. RunningReader asks the library for the
// phonemes of a text as they sound inside running speech (fast: nothing is synthesized), which
// gives unstressed words their weak forms. clauseFinalReadings asks the espeak-ng program
// (`espeak-ng -q --ipa -v en-us`) for words said on their own, each closing its clause, which is
// where espeak-ng gives every word a primary stress: one process for the whole batch, one word
// and a full stop per line, one line of phonemes back per word.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace luxttsdata {

class RunningReader {
public:
    // Loads espeak-ng's data and its "en-us" voice; throws std::runtime_error when either fails.
    RunningReader();
    ~RunningReader();
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;
    std::string read(std::string_view text) const;
};

// One reading per word, in order. Throws std::runtime_error when the program cannot run, fails,
// or answers with another number of lines than it was given words.
std::vector<std::string> clauseFinalReadings(const std::filesystem::path& program,
                                             const std::vector<std::string>& words);

// espeak-ng's output tidied: language switches such as "(fr)" removed, blanks at the ends
// dropped and runs of blanks made one.
std::string tidiedReading(std::string_view reading);

}  // namespace luxttsdata

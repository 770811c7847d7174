#pragma once
// For tests: a small LuxTTS G2P data set written by hand, whose every row a test can name: an
// English lexicon of 74 lines (every variant column, a headword given twice, a line without a
// tab) and an aux file (phrases, homographs, the nine flag sets, the letters a to z). The
// package ships the data the build makes from the word list and espeak-ng instead.
#include <filesystem>
#include <string>

namespace luxttsdata {

// The lexicon's lines, tab-separated, line-feed ended, as they are before compression.
const std::string& lexiconText();
const std::string& auxJSON();

// The two files of these tables (or of the texts given) in `folder`, as writeG2pFiles writes them.
void writeResources(const std::filesystem::path& folder, const std::string& lexicon = lexiconText(),
                    const std::string& aux = auxJSON());

}  // namespace luxttsdata

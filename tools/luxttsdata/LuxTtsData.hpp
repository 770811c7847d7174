#pragma once
// The LuxTTS G2P's two data files as this project writes them: a small English lexicon (every
// variant column, a headword given twice, a line without a tab) and an aux file (phrases,
// homographs, the nine flag sets, the letters a to z). The pronunciations are our own. The
// package ships these until a full lexicon is chosen, and the tests read the same files.
#include <filesystem>
#include <string>

namespace luxttsdata {

// The lexicon's lines, tab-separated, line-feed ended, as they are before compression.
const std::string& lexiconText();
const std::string& auxJSON();

// Writes "luxtts_en_us_lexicon.tsv.zz" (raw DEFLATE) and "luxtts_en_us_g2p_aux.json" into
// `folder`, made when missing. Throws foundation::Error.
void writeResources(const std::filesystem::path& folder, const std::string& lexicon = lexiconText(),
                    const std::string& aux = auxJSON());

}  // namespace luxttsdata

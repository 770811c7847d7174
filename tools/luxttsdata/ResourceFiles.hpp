#pragma once
// Writes the LuxTTS G2P's two data files: "luxtts_en_us_lexicon.tsv.zz" (the lexicon's lines
// as a raw DEFLATE stream) and "luxtts_en_us_g2p_aux.json", into `folder`, made when missing.
// Throws foundation::Error.
#include <filesystem>
#include <string>

namespace luxttsdata {

void writeG2pFiles(const std::filesystem::path& folder, const std::string& lexicon, const std::string& aux);

}  // namespace luxttsdata

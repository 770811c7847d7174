/*
 * Compresses the lexicon in memory, then writes it and the uncompressed aux JSON, each file
 * replaced atomically on its own.
 */
#include "tools/luxttsdata/ResourceFiles.hpp"

#include "Platform/Foundation/DataCompression.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <cstdint>
#include <span>

namespace luxttsdata {

void writeG2pFiles(const std::filesystem::path& folder, const std::string& lexicon, const std::string& aux) {
    std::filesystem::create_directories(folder);
    // A view of the string's own bytes, not a copy: `lexicon` has to stay unchanged until the
    // compression returns.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(lexicon.data()), lexicon.size());
    const auto compressed = foundation::compressedData(bytes, foundation::CompressionAlgorithm::zlib);
    foundation::writeFileAtomically(folder / "luxtts_en_us_lexicon.tsv.zz", compressed);
    foundation::writeFileAtomically(folder / "luxtts_en_us_g2p_aux.json", aux);
}

}  // namespace luxttsdata

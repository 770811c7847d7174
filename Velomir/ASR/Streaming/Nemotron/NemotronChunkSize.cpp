/*
 * Looks up a chunk size by its length, and the model repository and folder name that belong to it.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronChunkSize.hpp"

namespace velomir {

std::optional<NemotronChunkSize> nemotronChunkSize(std::int64_t milliseconds) {
    // Comparing rather than casting keeps a length such as 1121 from becoming an enum value.
    for (const auto size : kAllNemotronChunkSizes)
        if (rawValue(size) == milliseconds) return size;
    return std::nullopt;
}

Repo repo(NemotronChunkSize size) {
    switch (size) {
    case NemotronChunkSize::ms2240: return Repo::nemotronStreaming2240;
    case NemotronChunkSize::ms1120: return Repo::nemotronStreaming1120;
    case NemotronChunkSize::ms560: return Repo::nemotronStreaming560;
    }
    // Reached only by a value cast from outside the three enumerators.
    return Repo::nemotronStreaming2240;
}

std::string variantFolder(NemotronChunkSize size) {
    return "nemotron_coreml_" + std::to_string(rawValue(size)) + "ms";
}

}  // namespace velomir

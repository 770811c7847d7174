#pragma once
// The chunk sizes of the English Nemotron streaming recognizer, by their length in milliseconds,
// and where each one's models live: a model repository and its variant folder inside the hub
// repository ("nemotron_coreml_" + milliseconds + "ms").
#include "Velomir/ModelHub/Repo.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velomir {

enum class NemotronChunkSize : int { ms2240 = 2240, ms1120 = 1120, ms560 = 560 };

// The sizes from the longest to the shortest.
inline constexpr std::array<NemotronChunkSize, 3> kAllNemotronChunkSizes{
    NemotronChunkSize::ms2240, NemotronChunkSize::ms1120, NemotronChunkSize::ms560};

constexpr int rawValue(NemotronChunkSize size) { return int(size); }
// The size of exactly 2240, 1120 or 560 ms; nothing for any other length.
std::optional<NemotronChunkSize> nemotronChunkSize(std::int64_t milliseconds);

Repo repo(NemotronChunkSize size);
std::string variantFolder(NemotronChunkSize size);

}  // namespace velomir

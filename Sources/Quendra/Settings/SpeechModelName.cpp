/*
 * Turns a stored model name into a version; an empty optional equals neither text, so a missing
 * name ends in nothing just as an unknown one does.
 */
#include "Sources/Quendra/Settings/SpeechModelName.hpp"

#include "Velomir/ASR/AsrModelVersion.hpp"

namespace quendra {

std::optional<velomir::AsrModelVersion> speechModelNamed(const std::optional<std::string>& name) {
    if (name == "v3") return velomir::AsrModelVersion::v3;
    if (name == "ultra") return velomir::AsrModelVersion::ultra;
    return std::nullopt;
}

}  // namespace quendra

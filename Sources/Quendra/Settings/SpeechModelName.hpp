#pragma once
// The names the stored model choices use ("speechModel", "compareModel"): "v3" and "ultra" name
// a version, exactly (case and blanks count); anything else names none.
#include <optional>
#include <string>

namespace velomir {
enum class AsrModelVersion;
}

namespace quendra {

std::optional<velomir::AsrModelVersion> speechModelNamed(const std::optional<std::string>& name);

}  // namespace quendra

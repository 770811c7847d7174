#pragma once
// The hosts of the product that texts name: the web site, our own model service and the public
// model hub. One table, so the log rules' advice, the model sources and the download links agree.
#include <string_view>

namespace quendra::ProductHosts {

inline constexpr std::string_view website = "quendra.app";
inline constexpr std::string_view modelService = "models.quendra.app";
inline constexpr std::string_view modelHub = "huggingface.co";
// The update service's host when a build names no other (the release list, "v1/version").
inline constexpr std::string_view updateService = "updates.quendra.app";

}  // namespace quendra::ProductHosts

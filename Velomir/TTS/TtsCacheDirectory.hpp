#pragma once
// The synthesis engines' default cache root.
#include <filesystem>

namespace velomir::TtsCacheDirectory {

// ~/.cache/velomir, created with its parents when missing; a failed creation throws
// foundation::Error.
std::filesystem::path baseURL();

}  // namespace velomir::TtsCacheDirectory

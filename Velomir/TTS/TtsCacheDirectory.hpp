#pragma once
// The synthesis cache root, ~/.cache/velomir: the synthesis engines, the G2P models and the
// read-aloud voice keep their model folders under it.
#include <filesystem>

namespace velomir::TtsCacheDirectory {

// The root, created with its parents when nothing stands at its path; whatever already stands
// there (a folder, or a plain file) is left as it is and its path returned. A failed creation
// throws foundation::Error.
std::filesystem::path ensure();
// The name the Pocket engine and the read-aloud voice know it by.
inline std::filesystem::path baseURL() { return ensure(); }

}  // namespace velomir::TtsCacheDirectory

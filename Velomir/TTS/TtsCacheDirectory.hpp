#pragma once
// The synthesis cache root, ~/.cache/velomir: the synthesis engines, the G2P models and the
// read-aloud voice keep their model folders under it, the engines in its folder "Models" (one
// folder per model repository, and "kokoro" for the shared G2P assets and lexicon).
#include <filesystem>

namespace velomir::TtsCacheDirectory {

// The root, created with its parents when nothing stands at its path; whatever already stands
// there (a folder, or a plain file) is left as it is and its path returned. A failed creation
// throws foundation::Error.
std::filesystem::path ensure();
// The name the Pocket engine and the read-aloud voice know it by.
inline std::filesystem::path baseURL() { return ensure(); }

// The root's folder "Models", by path only: nothing is made below the root.
inline std::filesystem::path modelsFolder() { return ensure() / "Models"; }
// modelsFolder(), made by ensure()'s rule: created when nothing stands there, whatever stands
// there left as it is; a failed creation throws foundation::Error.
std::filesystem::path ensureModelsFolder();

}  // namespace velomir::TtsCacheDirectory

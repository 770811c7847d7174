#pragma once
// For tests: a file of the source tree, found through the source folder the test program is given
// (QUENDRA_SOURCE_DIR), else from the working folder.
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace velomir::testing {

inline std::filesystem::path sourceTreePath(std::string_view relative) {
    const char* source = std::getenv("QUENDRA_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / relative;
}

}  // namespace velomir::testing

#pragma once
// For tests: every name foundation::moveAside could give `file` ("<file>.unreadable" and its
// numbered forms) taken by an empty file, so a move aside fails as it does in a folder that
// allows no rename; the way to that failure for a test run as root, whom permissions never stop.
#include "Platform/Foundation/FileIO.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace foundation::testing {

inline void takeEveryNameAside(const std::filesystem::path& file, const std::string& suffix = "unreadable") {
    const std::string stem = file.string() + "." + suffix;
    std::ofstream{stem};
    for (int number = 2; number <= kMostAsideNames; ++number) std::ofstream{stem + "-" + std::to_string(number)};
}

}  // namespace foundation::testing

#pragma once
// For tests: the messages of the application log so far, without their date prefix.
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace quendra::testing {

inline std::vector<std::string> appLogMessages() {
    std::error_code error;
    if (!std::filesystem::exists(appLogFile(), error)) return {};
    std::istringstream lines(foundation::readFileText(appLogFile()));
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);) {
        const size_t end = line.find("] ");
        messages.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return messages;
}

}  // namespace quendra::testing

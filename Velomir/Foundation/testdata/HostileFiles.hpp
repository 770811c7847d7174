#pragma once
// The files a reader of outside input must refuse before reading them whole, made in a test's
// folder: a device that never ends (/dev/zero, through a link with the reader's own file name),
// a pipe no one writes to, a folder, and a sparse file one byte past the reader's bound (no disk
// and no memory spent) that begins as a real file of its kind would.
#include "Platform/Foundation/Error.hpp"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velomir::testing {

struct HostileFile {
    std::string kind;  // for the failure messages
    std::filesystem::path path;
};

// Each file named `name` in a subfolder of `folder` of its kind's name.
inline std::vector<HostileFile> hostileFiles(const std::filesystem::path& folder, const std::string& name,
                                             std::uintmax_t maximumBytes, const std::string& opening = {}) {
    namespace fs = std::filesystem;
    std::vector<HostileFile> files;
    const auto place = [&](const std::string& kind) {
        fs::create_directories(folder / kind);
        return files.emplace_back(HostileFile{kind, folder / kind / name}).path;
    };
    fs::create_symlink("/dev/zero", place("device"));
    ::mkfifo(place("pipe").c_str(), 0600);
    fs::create_directories(place("folder"));
    const fs::path huge = place("huge");
    std::ofstream(huge, std::ios::binary) << opening;
    fs::resize_file(huge, maximumBytes + 1);
    return files;
}

// The kinds of `files` that `read` did not refuse with a foundation::Error naming the file (each
// with what happened instead); empty when every one was refused so.
template <typename Read>
std::vector<std::string> unrefusedHostileFiles(const std::vector<HostileFile>& files, Read read) {
    std::vector<std::string> unrefused;
    for (const auto& file : files) {
        try {
            read(file.path);
            unrefused.push_back(file.kind + ": read");
        } catch (const foundation::Error& error) {
            if (error.filePath() != file.path) unrefused.push_back(file.kind + ": " + error.what());
        } catch (const std::exception& error) {
            unrefused.push_back(file.kind + ": " + error.what());
        }
    }
    return unrefused;
}

}  // namespace velomir::testing

#pragma once
// What the libFuzzer harnesses share: the input as text, and a private file to hand readers
// that take a path (one per process, rewritten for every input).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzharness {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input written to "<temporary folder>/quendra-fuzz-<pid>/<name>"; the path.
inline std::filesystem::path asFile(const std::uint8_t* data, std::size_t size, const std::string& name) {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("quendra-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzzharness

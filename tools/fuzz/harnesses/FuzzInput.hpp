#pragma once
// What the libFuzzer harnesses share: the input as text, and a private file to hand readers
// that take a path (one per process, rewritten for every input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzharness {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

namespace detail {
inline std::filesystem::path& inputFolder() {
    static std::filesystem::path folder;
    return folder;
}
inline pid_t& inputFolderOwner() {
    static pid_t owner = 0;
    return owner;
}
// At exit, by the process that made it (a fork of the harness shares it and leaves it be).
inline void removeInputFolder() {
    if (inputFolderOwner() != ::getpid()) return;
    std::error_code ignored;
    std::filesystem::remove_all(inputFolder(), ignored);
}
}  // namespace detail

// The input written to "<temporary folder>/quendra-fuzz-<pid>/<name>"; the path. The folder goes
// when the process exits (a run that crashes leaves it to its runner's temporary folder:
// scripts/fuzz gives every run one of its own).
inline std::filesystem::path asFile(const std::uint8_t* data, std::size_t size, const std::string& name) {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("quendra-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        detail::inputFolder() = made;
        detail::inputFolderOwner() = ::getpid();
        std::atexit(detail::removeInputFolder);
        return made;
    }();
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
    return path;
}

// A family harness's input: the first byte picks one of `readers` readers, the rest is that
// reader's input. Nothing for an empty input.
struct FamilyInput {
    unsigned reader;
    const std::uint8_t* data;
    std::size_t size;
    std::string_view text() const { return fuzzharness::text(data, size); }
    std::filesystem::path file(const std::string& name) const { return asFile(data, size, name); }
};
inline std::optional<FamilyInput> familyInput(const std::uint8_t* data, std::size_t size, unsigned readers) {
    if (size == 0) return std::nullopt;
    return FamilyInput{data[0] % readers, data + 1, size - 1};
}

}  // namespace fuzzharness

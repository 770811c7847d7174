#pragma once
// For tests: the one folder every test helper makes its temporary folders in, so that none is
// left behind. The first use in a process makes "<temporary folder>/qtest-XXXXXX" and names it in
// QUENDRA_TEST_SCRATCH; the processes it starts (death-test children, helper programs, children
// it kills) find it there and make their folders inside it too. The process that made it removes
// it, with everything inside, when it exits, so a folder whose owner never ran its clean-up (a
// child that died or was killed, a constructor that threw) goes with it. A fork of the owner
// shares the folder but never removes it.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace testscratch {

inline constexpr const char* kVariable = "QUENDRA_TEST_SCRATCH";

// Removes `folder` and all inside, also what a test made unreadable or unwritable.
inline void removeFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder, ignored);
}

namespace detail {

inline pid_t& ownerProcess() {
    static pid_t owner = 0;
    return owner;
}

inline std::filesystem::path& ownedRoot() {
    static std::filesystem::path root;
    return root;
}


inline void removeOwnedRoot() {
    if (ownerProcess() == ::getpid()) removeFolder(ownedRoot());
}

inline std::filesystem::path makeRoot() {
    if (const char* inherited = std::getenv(kVariable); inherited && *inherited) {
        std::error_code error;
        if (std::filesystem::is_directory(inherited, error)) return inherited;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qtest-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make the tests' temporary folder in " + pattern);
    ownedRoot() = pattern;
    ownerProcess() = ::getpid();
    std::atexit(removeOwnedRoot);
    ::setenv(kVariable, pattern.c_str(), 1);
    return pattern;
}

}  // namespace detail

// The folder itself; made on first use.
inline const std::filesystem::path& root() {
    static const std::filesystem::path made = detail::makeRoot();
    return made;
}

// A new private folder "<prefix>-XXXXXX" inside the root; throws when it cannot be made.
inline std::filesystem::path makeFolder(std::string_view prefix) {
    std::error_code ignored;
    std::filesystem::create_directories(root(), ignored);  // again, should a test have removed it
    std::string pattern = (root() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}

}  // namespace testscratch

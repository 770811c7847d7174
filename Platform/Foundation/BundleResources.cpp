/*
 * Works out resource folders from where the program or a library file lies, by path arithmetic
 * followed by a check that the folder exists. A library can pass one of its own addresses to
 * loadedFilePath and hand the result to libraryBundleResources; an empty path from the first
 * becomes nothing in the second.
 */
#include "Platform/Foundation/BundleResources.hpp"

#include <dlfcn.h>

namespace foundation {

std::filesystem::path mainBundlePath(const ProcessInfo& process) {
    const std::filesystem::path executable = process.executablePath();
    if (executable.empty()) return {};
    // /usr/bin/tool leads to /usr/share/tool.
    return executable.parent_path().parent_path() / "share" / executable.filename();
}

std::optional<std::filesystem::path> mainBundleResources(const ProcessInfo& process) {
    const auto folder = mainBundlePath(process);
    if (folder.empty()) return std::nullopt;
    std::error_code error;
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // absent.
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

std::filesystem::path loadedFilePath(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code error;
    auto path = std::filesystem::absolute(info.dli_fname, error);
    // Without a current directory to resolve against, the loader's own name is returned as it is,
    // possibly relative.
    return error ? std::filesystem::path(info.dli_fname) : path;
}

std::optional<std::filesystem::path> libraryBundleResources(const std::filesystem::path& library,
                                                            std::string_view name) {
    if (library.empty()) return std::nullopt;
    auto above = library.parent_path();
    // The walk ends early at the root, which has no relative part left to climb from.
    for (int level = 0; level < 2 && above.has_relative_path(); ++level) {
        above = above.parent_path();
        const auto folder = above / "share" / name;
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) return folder;
    }
    return std::nullopt;
}

}  // namespace foundation

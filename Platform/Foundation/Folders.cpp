/*
 * Resolves the user's folders from environment variables, each with a fallback. It only builds
 * paths: nothing here creates a folder or checks that one exists.
 */
#include "Platform/Foundation/Folders.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace foundation::Folders {
namespace {

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
std::filesystem::path xdg(const char* variable, const char* fallbackBelowHome) {
    // A relative value is passed over, not resolved: XDG_CACHE_HOME=cache with HOME=/home/u gives
    // /home/u/.cache.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return std::filesystem::path(value);
    return home() / fallbackBelowHome;
}

}  // namespace

std::filesystem::path home() {
    // An empty HOME counts as unset, but a relative one is taken as it stands.
    if (const char* value = std::getenv("HOME"); value && value[0] != '\0')
        return std::filesystem::path(value);
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return std::filesystem::path(entry->pw_dir);
    return std::filesystem::path("/");
}

std::filesystem::path applicationSupport() {
    auto folder = xdg("XDG_DATA_HOME", ".local/share");
    // The variable's own value is absolute by now, so this catches a fallback built on a relative
    // home.
    return folder.is_absolute() ? folder : std::filesystem::path();
}
std::filesystem::path logs() { return xdg("XDG_STATE_HOME", ".local/state"); }
std::filesystem::path caches() { return xdg("XDG_CACHE_HOME", ".cache"); }
std::filesystem::path configuration() { return xdg("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path temporary() {
    // As with HOME, only an unset or empty value leads to the default.
    if (const char* value = std::getenv("TMPDIR"); value && value[0] != '\0')
        return std::filesystem::path(value);
    return std::filesystem::path("/tmp");
}

}  // namespace foundation::Folders

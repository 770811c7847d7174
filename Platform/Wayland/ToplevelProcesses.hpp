#pragma once
// Which process shows a Wayland window. The compositor names none (foreign-toplevel gives an app
// id only), so this is a guess, made only where it holds: among this user's processes that were
// started on the same Wayland display (their WAYLAND_DISPLAY names the same socket), those whose
// executable's file name is one of the window's program names (its app id, the program its
// desktop file runs). A match whose parent process matches too is a helper of the same program
// (a browser's renderers) and counts as its parent. Only one remaining match is an answer: two
// instances of a program, a program run through an interpreter or a wrapper, or one started
// without WAYLAND_DISPLAY give no process, never a made-up one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace waylanddesktop {

// The socket a WAYLAND_DISPLAY value names: an absolute path as it is, else a name in
// `runtimeDir` (libwayland's rule); empty for an empty value.
std::string waylandSocketPath(const std::string& display, const std::string& runtimeDir);

// The socket of the display this process connects to by `displayName` (empty: $WAYLAND_DISPLAY,
// else libwayland's "wayland-0"; a name is looked for in $XDG_RUNTIME_DIR).
std::string ownWaylandSocketPath(const std::string& displayName);

// The file name of the program a desktop file's Exec value runs: its first word without quotes
// and folders, after "env" and its NAME=value words; empty when there is none.
std::string execProgram(const std::string& exec);

class ProcessTable {
public:
    // The processes under `procRoot` (a /proc tree) whose real user is `uid`.
    ProcessTable(std::string procRoot, uint32_t uid);
    // This machine's /proc and this process's user.
    ProcessTable();

    // The one process (see above) of `programs` on the display whose socket is `socketPath`.
    std::optional<int32_t> uniqueProcess(const std::vector<std::string>& programs, const std::string& socketPath) const;
    // The file name of the process's executable; none when it cannot be read.
    std::optional<std::string> executableName(int32_t pid) const;
    const std::string& procRoot() const { return procRoot_; }

private:
    std::string procRoot_;
    uint32_t uid_;
};

}  // namespace waylanddesktop

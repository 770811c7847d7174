#pragma once
// Named pasteboards shared between this program's processes. The owner serves one pasteboard
// under its name on a Unix socket and answers every read itself, so a promised item's provider
// sees each read and no display is needed. The sockets live in a folder only this user can
// enter: "quendra-pasteboards" in $XDG_RUNTIME_DIR, else "/tmp/quendra-pasteboards-<uid>"; the
// folder must be a real folder owned by this user with mode 0700, and the owner answers only
// peers of the same user (SO_PEERCRED). Failures are foundation::Errors naming what is wrong.
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "Platform/AppKit/Pasteboard.hpp"

namespace appkit {

// A name may not be empty, hold "/" or start with ".".
bool isValidSharedPasteboardName(const std::string& name);

// The socket folder, created when missing; throws when it is not private to this user.
std::filesystem::path sharedPasteboardFolder();

class PasteboardServer {
public:
    // Serves `pasteboard`'s strings under `name` until destroyed. Throws for a bad name or when
    // the socket cannot be made.
    PasteboardServer(const std::string& name, Pasteboard& pasteboard);
    ~PasteboardServer();
    PasteboardServer(const PasteboardServer&) = delete;
    PasteboardServer& operator=(const PasteboardServer&) = delete;

private:
    void serve();
    void answer(int connection);

    Pasteboard& pasteboard_;
    std::filesystem::path socketPath_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// Another process's read of the shared pasteboard `name`: the string of `type`, none when it
// holds none. Throws when no owner answers or the answer is malformed.
std::optional<std::string> readSharedPasteboardString(const std::string& name,
                                                      const std::string& type = pasteboardTypeString);

}  // namespace appkit

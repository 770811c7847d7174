/*
 * Manages the autostart entry that makes a login ask before starting, and asks that question.
 * `agent` builds the entry's object on first use; the overloads without an item or folder pass it,
 * or the real autostart folder, to the ones that do the work, so those can run on substitutes. At
 * launch `moveOldLoginItem` replaces older entries with the current one, and `ask` switches the
 * entry off when its checkbox is ticked.
 */
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace quendra::LoginPrompt {
namespace {

// The icon of the application's own desktop entry.
constexpr const char* applicationIcon = "app.quendra.Quendra";

// An unreadable link gives an empty path instead of an exception.
std::filesystem::path ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::string pathVariable() {
    const char* value = std::getenv("PATH");
    return value ? value : "";
}

std::filesystem::path entryFile(const std::filesystem::path& folder, const char* id) {
    return folder / (std::string(id) + ".desktop");
}

}  // namespace

// Tries the folders in the order of `searchPath`, so the first match wins as it does in a shell.
// An empty `searchPath` yields one empty folder, which is skipped, and the result is `running`.
std::filesystem::path loginExecutable(const std::filesystem::path& running, const std::string& searchPath) {
    size_t start = 0;
    while (start <= searchPath.size()) {
        // `find` gives npos after the last colon; `min` turns that into the end of the string, so
        // the last folder is tried too and the loop then ends.
        const size_t end = std::min(searchPath.find(':', start), searchPath.size());
        const std::filesystem::path folder = searchPath.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || !folder.is_absolute()) continue;  // "" and "." name the working folder
        const std::filesystem::path candidate = folder / "quendra";
        std::error_code error;
        // The file check comes first because folders usually pass the X_OK test as well.
        if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return running;
}

servicemanagement::LoginItem& agent() {
    // The path is worked out at the first call and kept; a later change of PATH has no effect on
    // it.
    static servicemanagement::XDGAutostartLoginItem item(agentId, loginExecutable(ownExecutable(), pathVariable()),
                                                         {askArgument}, applicationIcon);
    return item;
}

std::filesystem::path autostartFolder() { return foundation::Folders::configuration() / "autostart"; }

bool isOn(const servicemanagement::LoginItem& item) {
    return item.status() == servicemanagement::LoginItemStatus::enabled;
}
bool isOn() { return isOn(agent()); }

// Callers get no result; `isOn` tells what state the entry is really in.
void setAskAtLogin(servicemanagement::LoginItem& item, bool on) {
    try {
        if (on) item.registerItem();
        else item.unregisterItem();
    } catch (const std::exception& error) {
        appLog(std::string("login item ") + (on ? "register" : "unregister") + " failed: " + error.what());
    }
}
void setAskAtLogin(bool on) { setAskAtLogin(agent(), on); }

bool removeOldAgents(const std::filesystem::path& folder) {
    // Both names are looked at before anything goes: the older login item is also one of the
    // two files, so removing it first would hide that it was there.
    bool found = false;
    for (const char* id : {earlierProductAgentId, olderAgentId}) {
        std::error_code error;
        // `remove` returns true just for a file that was there and is gone; a missing file or an
        // error gives false, and the loop still goes on to the next name.
        if (std::filesystem::remove(entryFile(folder, id), error)) found = true;
    }
    return found;
}
bool removeOldAgents() { return removeOldAgents(autostartFolder()); }

void moveOldLoginItem(servicemanagement::LoginItem& item, const std::filesystem::path& folder) {
    if (!removeOldAgents(folder)) return;
    setAskAtLogin(item, true);
    appLog("login item moved to SMAppService");
}
void moveOldLoginItem() { moveOldLoginItem(agent(), autostartFolder()); }

bool ask(appkit::Application& application, appkit::Panels& panels, const HotkeyChoice& hotkey,
         servicemanagement::LoginItem& item) {
    application.activate();
    appkit::Alert alert;
    alert.messageText = "Start Quendra?";
    alert.informativeText = "Hold " + hotkey.compactName() + " to dictate into any app.";
    alert.buttons = {"Start", "Not Now"};
    alert.style = appkit::AlertStyle::informational;
    const appkit::AlertAnswer answer = panels.runAlert(alert, "Don't ask at login again");
    if (answer.suppressed) setAskAtLogin(item, false);
    // The answer is an index into `alert.buttons`, so "Start" must stay first in that list.
    return answer.button == 0;
}

}  // namespace quendra::LoginPrompt

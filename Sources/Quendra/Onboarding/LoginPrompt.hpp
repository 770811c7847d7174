#pragma once
// Asking at login: an autostart entry that starts Quendra with "--ask", so that at login it first
// asks "Start Quendra?". The entry is the only record of the choice (no setting keeps it). Setup
// switches it on when it finishes, the General page and the question's own checkbox switch it
// off. Older versions left a "login prompt" entry (and the earlier product Varnolet one) beside
// it; `removeOldAgents` takes them away. Main loop only.
#include <filesystem>
#include <memory>
#include <string>

namespace appkit {
class Application;
class Panels;
}  // namespace appkit
namespace servicemanagement {
class LoginItem;
}

namespace quendra {

struct HotkeyChoice;

namespace LoginPrompt {

inline constexpr const char* agentId = "com.quendra.app.ask-at-login";
// The older forms: this product's earlier login prompt and the earlier product's.
inline constexpr const char* olderAgentId = "com.quendra.app.login-prompt";
inline constexpr const char* earlierProductAgentId = "local.varnolet.login-prompt";
inline constexpr const char* askArgument = "--ask";

// The autostart entry "com.quendra.app.ask-at-login.desktop" running the installed executable
// (`loginExecutable`) with "--ask"; made once per process.
servicemanagement::LoginItem& agent();
// What the entry runs: the `quendra` the session finds on `searchPath` (the installed one, the
// one a login would start), else `running` (this executable, as /proc/self/exe names it: a build
// that is not installed anywhere).
std::filesystem::path loginExecutable(const std::filesystem::path& running, const std::string& searchPath);
// The folder the entries lie in ($XDG_CONFIG_HOME/autostart), read afresh at every call.
std::filesystem::path autostartFolder();

// Whether the entry starts Quendra at login (an entry the desktop's settings switched off does not).
bool isOn(const servicemanagement::LoginItem& item);
bool isOn();
// Writes (on) or removes (off) the entry; a failure is logged as "login item register failed:
// <why>" or "login item unregister failed: <why>", never thrown. A desktop entry never waits for
// an approval, so nothing else opens.
void setAskAtLogin(servicemanagement::LoginItem& item, bool on);
void setAskAtLogin(bool on);

// Removes the older entries from `folder` (errors ignored); true when one of them was there.
bool removeOldAgents(const std::filesystem::path& folder);
bool removeOldAgents();
// The move of an older login prompt, run at every launch: when `removeOldAgents` found one, the
// current entry is written and "login item moved to SMAppService" logged.
void moveOldLoginItem(servicemanagement::LoginItem& item, const std::filesystem::path& folder);
void moveOldLoginItem();

// The question at login: activates the application and asks "Start Quendra?" with Start and Not
// Now and the checkbox "Don't ask at login again"; a ticked checkbox removes the entry, whichever
// button was chosen. True exactly when Start was chosen.
bool ask(appkit::Application& application, appkit::Panels& panels, const HotkeyChoice& hotkey,
         servicemanagement::LoginItem& item);

}  // namespace LoginPrompt
}  // namespace quendra

#pragma once
// The status menu's commands, in menu-model order, each with the action message its item sends
// and its case name (the item's represented object).
#include <array>
#include <string_view>

namespace quendra::StatusMenu {

enum class Action {
    quickStart,
    allowMicrophone,
    allowAccessibility,
    copyLast,
    pasteLast,
    history,
    transcribe,
    readAloud,
    openLog,
    openFullLog,
    runSetup,
    toggleWake,
    settings,
    shortcuts,
    getHelp,
    troubleshooting,
    checkUpdates,
    about,
    quit,
    retryDownloads,
    yourSpeed,
};

inline constexpr std::array<Action, 21> allActions{
    Action::quickStart,    Action::allowMicrophone, Action::allowAccessibility, Action::copyLast,
    Action::pasteLast,     Action::history,         Action::transcribe,         Action::readAloud,
    Action::openLog,       Action::openFullLog,     Action::runSetup,           Action::toggleWake,
    Action::settings,      Action::shortcuts,       Action::getHelp,            Action::troubleshooting,
    Action::checkUpdates,  Action::about,           Action::quit,               Action::retryDownloads,
    Action::yourSpeed};

// "copyLast" for copyLast.
std::string_view caseName(Action action);
// The application delegate's message: "openTips" for quickStart, "terminate:" for quit.
std::string_view actionMessage(Action action);
// The items shown only while the Option key is held.
bool isOptionItem(Action action);

}  // namespace quendra::StatusMenu

/*
 * Looks up the texts of a menu command in one constant table, using the enumerator's value as the
 * index. A new command therefore needs the same position in the enumeration, in allActions, which
 * sets the table's length, and in the table.
 */
#include "Sources/Quendra/Menu/StatusMenuAction.hpp"

namespace quendra::StatusMenu {
namespace {

struct Names {
    std::string_view caseName, message;
};

// In the order of the enumeration.
constexpr std::array<Names, allActions.size()> names{{
    {"quickStart", "openTips"},
    {"allowMicrophone", "allowMicrophone"},
    {"allowAccessibility", "allowAccessibility"},
    {"copyLast", "copyLast"},
    {"pasteLast", "pasteLast"},
    {"history", "openHistory"},
    {"transcribe", "openTranscribe"},
    {"readAloud", "toggleReading"},
    {"openLog", "openLog"},
    {"openFullLog", "openFullLog"},
    {"runSetup", "openFirstRun"},
    {"toggleWake", "toggleListeningFromMenu"},
    {"settings", "openSettings"},
    {"shortcuts", "openShortcuts"},
    {"getHelp", "openGetHelp"},
    {"troubleshooting", "openTroubleshooting"},
    {"checkUpdates", "checkForUpdates"},
    {"about", "showAbout"},
    {"quit", "terminate:"},
    {"retryDownloads", "retryDownloads"},
    {"yourSpeed", "openYourSpeed"},
}};

}  // namespace

// There is no range check, so the action must be a declared enumerator. Action::history has the
// value 5 and reads the sixth row.
std::string_view caseName(Action action) { return names[static_cast<size_t>(action)].caseName; }
std::string_view actionMessage(Action action) { return names[static_cast<size_t>(action)].message; }

// Filling a menu hides these items, and a row's text line marks them with the Alt suffix.
bool isOptionItem(Action action) {
    return action == Action::openLog || action == Action::openFullLog || action == Action::runSetup;
}

}  // namespace quendra::StatusMenu

#pragma once
// The snapshot of the application the status menu is built from, compared field by field.
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace quendra::StatusMenu {

// Whether dictation can run, and what stands in its way.
struct Readiness {
    enum class Kind { gettingReady, needsMicrophone, needsAccessibility, ready };
    Kind kind = Kind::ready;
    std::string detail;  // gettingReady only: why the speech model is not ready yet

    static Readiness gettingReady(std::string detail) { return {Kind::gettingReady, std::move(detail)}; }
    static Readiness needsMicrophone() { return {Kind::needsMicrophone, {}}; }
    static Readiness needsAccessibility() { return {Kind::needsAccessibility, {}}; }
    static Readiness ready() { return {Kind::ready, {}}; }
    bool operator==(const Readiness&) const = default;
};

struct State {
    Readiness readiness;
    std::optional<std::string> note;  // replaces the hint under the head (ready, getting ready)
    HotkeyChoice hotkey;
    // How a dictation starts where the dictation key is not heard (the desktop's shortcut, the
    // links), in place of "Hold <key> to dictate"; none where the key is heard.
    std::optional<std::string> startHint;
    std::string dictating;  // the head while a dictation runs ("Recording…"); empty: none runs
    bool firstDictationDone = false;
    bool wakeOn = false;
    std::string wakePhrase;               // as stored; may be empty
    std::optional<std::string> wakeLine;  // the wake listener's status line
    bool canCopy = false;
    bool readAloudShown = false;
    bool speaking = false;
    std::optional<bool> savingRecordings;  // a developer switch; none when unknown
    std::vector<std::string> problems;     // model download problems, one line each
    std::optional<std::string> devBuildVersion;  // carried and compared, shown nowhere
    bool savingEverything = false;               // carried and compared, shown nowhere
    std::optional<std::string> lastCancelled;    // the text of a cancelled but kept dictation
    std::optional<std::string> speedTitle;
    std::optional<std::string> speedSubtitle;
    bool operator==(const State&) const = default;
};

}  // namespace quendra::StatusMenu

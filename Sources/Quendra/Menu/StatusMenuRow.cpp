/*
 * Gives a row its plain-text form and decides which key text an action shows. A visitor has one
 * overload for each kind of row, and the Help overload calls back into textLine for its sub-rows.
 */
#include "Sources/Quendra/Menu/StatusMenuRow.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include "Platform/AppKit/KeyText.hpp"

namespace quendra::StatusMenu {

// Defined outside the class because comparing the vector needs Row to be complete.
bool Row::Help::operator==(const Help& other) const { return rows == other.rows; }

const GlobalKeys::Chord* globalKeyOf(Action action) {
    if (action == Action::pasteLast) return &GlobalKeys::pasteLast;
    if (action == Action::toggleWake) return &GlobalKeys::toggleListening;
    return nullptr;
}

// For an action with a global chord the key's value is ignored; it only has to be non-empty. Other
// keys are shown with Command.
std::string keyText(Action action, const std::string& key) {
    if (key.empty()) return {};
    if (const auto* chord = globalKeyOf(action)) return GlobalKeys::text(*chord);
    return appkit::KeyText::menuKey(key, appkit::ModifierFlag::command);
}

namespace {

struct LineOf {
    std::string operator()(const Row::Head& row) const { return (row.warn ? "!! " : "** ") + row.text; }
    std::string operator()(const Row::Hint& row) const { return "   " + row.text; }
    std::string operator()(const Row::ProblemLine& row) const { return "!  " + row.text; }
    std::string operator()(const Row::Status& row) const { return "-- " + row.text; }
    std::string operator()(const Row::DevStatus& row) const { return "-- " + row.text; }
    std::string operator()(const Row::Version& row) const { return "-- " + row.text; }
    std::string operator()(const Row::Separator&) const { return "---"; }
    std::string operator()(const Row::Command& row) const {
        std::string line = row.checked ? "[x] " : "";
        line += row.title;
        // The suffixes have a fixed order: key, subtitle, off mark, Alt mark. A disabled copy row
        // reads "Copy Last Dictation Ctrl+C (off)".
        if (!row.key.empty()) line += " " + keyText(row.action, row.key);
        if (row.subtitle) line += " \u2014 " + *row.subtitle;
        if (!row.enabled) line += " (off)";
        if (isOptionItem(row.action)) line += " (" + std::string(appkit::KeyText::alt) + ")";
        return line;
    }
    std::string operator()(const Row::Help& row) const {
        std::string line = "Help \u25b8 ";
        // A separator among the sub-rows appears as "---" between two bars.
        for (size_t i = 0; i < row.rows.size(); ++i) line += (i ? " | " : "") + row.rows[i].textLine();
        return line;
    }
};

}  // namespace

std::string Row::textLine() const { return std::visit(LineOf{}, value); }

}  // namespace quendra::StatusMenu

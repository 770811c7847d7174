#pragma once
// One row of the status menu as data. The kind decides the row's look when it is filled into a
// menu and its plain-text line (`textLine`), which logs and self-tests read instead of a screen.
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Sources/Quendra/Menu/StatusMenuAction.hpp"
#include "Sources/Quendra/Settings/DevFeature.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra::StatusMenu {

class Row {
public:
    struct Head {  // the bold first line; warn marks a problem head
        std::string text;
        bool warn = false;
        bool operator==(const Head&) const = default;
    };
    struct Hint {  // the small line under the head
        std::string text;
        bool operator==(const Hint&) const = default;
    };
    struct ProblemLine {
        std::string text;
        bool operator==(const ProblemLine&) const = default;
    };
    struct Status {  // an informational line
        std::string text;
        bool operator==(const Status&) const = default;
    };
    struct DevStatus {  // an informational line tied to a developer switch
        std::string text;
        DevFeature feature;
        bool operator==(const DevStatus&) const = default;
    };
    struct Version {
        std::string text;
        bool operator==(const Version&) const = default;
    };
    struct Command {
        StatusMenu::Action action;
        std::string title;
        std::string key;  // one character, or empty for none
        bool enabled = true;
        bool checked = false;
        std::optional<std::string> subtitle;
        bool operator==(const Command&) const = default;
    };
    struct Help {  // the Help submenu
        std::vector<Row> rows;
        bool operator==(const Help& other) const;
    };
    struct Separator {
        bool operator==(const Separator&) const = default;
    };
    using Value = std::variant<Head, Hint, ProblemLine, Status, DevStatus, Version, Command, Help, Separator>;

    // From any of the kinds above.
    template <class Kind, class = std::enable_if_t<std::is_constructible_v<Value, Kind&&>>>
    Row(Kind&& kind) : value(std::forward<Kind>(kind)) {}
    static Row head(std::string text, bool warn) { return Head{std::move(text), warn}; }
    static Row hint(std::string text) { return Hint{std::move(text)}; }
    static Row problem(std::string text) { return ProblemLine{std::move(text)}; }
    static Row status(std::string text) { return Status{std::move(text)}; }
    static Row separator() { return Separator{}; }
    static Row action(StatusMenu::Action action, std::string title, std::string key = {}, bool enabled = true,
                      bool checked = false, std::optional<std::string> subtitle = std::nullopt) {
        return Command{action, std::move(title), std::move(key), enabled, checked, std::move(subtitle)};
    }

    // The command of an action row; none for the other kinds.
    const Command* command() const { return std::get_if<Command>(&value); }

    // "** Ready to Dictate", "   <hint>", "!  <problem>", "-- <status>", "---", an action as
    // "[x] " when checked, the title, " Ctrl+L" (" Ctrl+Alt+V" for paste last), " — <subtitle>",
    // " (off)" when disabled and " (Alt)" for the items shown while Alt is held; "Help ▸ " and the sub-rows joined by " | ".
    std::string textLine() const;

    bool operator==(const Row&) const = default;

    Value value;
};

// The key equivalent as the menu shows it (appkit::KeyText::menuKey): "Ctrl+C", "Ctrl+Alt+V" for
// paste last, "Ctrl+Alt+W" for the wake toggle, "Ctrl+," for a comma; empty for none.
std::string keyText(Action action, const std::string& key);
// The global key an action's row shows instead of a menu key (paste last, the wake toggle);
// none for the others.
const GlobalKeys::Chord* globalKeyOf(Action action);

}  // namespace quendra::StatusMenu

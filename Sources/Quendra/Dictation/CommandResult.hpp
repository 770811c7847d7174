#pragma once
// The command handler's answer about a finished dictation's text: a command carried out (or
// refused), a switch to another application where the text is to be typed, or no command.
#include "Platform/AppKit/Workspace.hpp"

#include <string>
#include <variant>

namespace quendra {

// The report of a handled voice command.
struct CommandDone {
    std::string kind;    // short name, for the outcome record ("privacy")
    bool ok = false;     // carried out
    std::string log;     // what the log line says it did
    std::string detail;  // a sentence for the user
    bool switched = false;
    bool operator==(const CommandDone&) const = default;
};

struct CommandResult {
    struct Handled {
        CommandDone done;
    };
    struct Dictate {
        std::string text;
        appkit::RunningApplication into;
    };
    struct Dictation {};
    std::variant<Handled, Dictate, Dictation> value = Dictation{};
};

}  // namespace quendra

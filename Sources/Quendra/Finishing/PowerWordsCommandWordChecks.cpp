// The command word's checks of spoken formatting and end actions, for the self-test suite.
#include "Sources/Quendra/Finishing/CommandWordChecks.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"

namespace quendra::CommandWord {
namespace {

struct FormatCheck {
    const char* name;
    const char* text;
    const char* want;  // the text itself when nothing is a command
};

// Both options are off, so expected quotes are straight and a phrase without the command word is
// not formatted. When apply returns nothing, the input itself is compared, which is how the "stays
// words" cases are expressed.
void formatChecks(const std::vector<FormatCheck>& checks, int& failures) {
    for (const auto& check : checks) {
        auto result = PowerWords::apply(check.text, {false, false});
        expect(check.name, result ? PowerWords::joinLines(*result) : std::string(check.text), check.want, failures);
    }
}

// Gives the end action as a plain name, with "none" for no match, so that cases with and without a
// result can be compared in the same way.
std::string endActionName(std::string_view text) {
    auto found = PowerWords::endAction(text);
    if (!found) return "none";
    return found->action == PowerWords::EndAction::undoThat ? "undo-that" : "delete-that";
}

}  // namespace

// Expects the pet name to be the command word in force already, as nothing here sets it. These
// cases and those of powerFormattingChecks cannot pass under the same command word: "yes quenny
// comma no" must become "yes, no" here and stay untouched there.
void petNameFormattingChecks(int& failures) {
    formatChecks({
        {"quenny comma is a comma", "yes quenny comma no", "yes, no"},
        {"QuennyComma is a comma", "yes QuennyComma no", "yes, no"},
        {"quinny comma is a comma", "yes Quinny comma no", "yes, no"},
        {"a new paragraph", "Done. Quenny, new paragraph. Next", "Done.\n\nNext"},
        {"the quenny period stays words", "the quenny period ended", "the quenny period ended"},
        {"power comma stays words", "yes power comma no", "yes power comma no"},
        {"tower comma stays words", "yes tower comma no", "yes tower comma no"},
        {"hey quenny new line acts", "ok hey quenny new line next", "ok\nnext"},
        {"hey quenny comma acts", "ok hey quenny comma next", "ok, next"},
        {"a greeting of the text stays", "hey Anna quenny comma how are you", "hey Anna, how are you"},
    }, failures);
    expect("quenny delete that", endActionName("quenny delete that"), "delete-that", failures);
    // Covers a capital, a comma inside the command and a closing full stop, none of which may hide
    // the end action.
    expect("Quenny, undo that.", endActionName("Quenny, undo that."), "undo-that", failures);
    expect("hey quenny delete that", endActionName("hey quenny delete that"), "delete-that", failures);
    expect("power delete that is none", endActionName("power delete that"), "none", failures);
}

// Needs "power" as the command word when it is called. "tower" is expected to count as a
// mishearing of it, so "yes tower comma no" also becomes "yes, no".
void powerFormattingChecks(int& failures) {
    formatChecks({
        {"power comma is a comma", "yes power comma no", "yes, no"},
        {"tower comma is a comma", "yes tower comma no", "yes, no"},
        {"quenny comma stays words", "yes quenny comma no", "yes quenny comma no"},
        {"smart open and close quote", "he said power open quote hello power close quote", "he said \"hello\""},
        {"all caps", "call power all caps nasa now", "call NASA now"},
        {"a recognizer full stop undone", "Let's try something. Power, comma. Let's try something else.",
         "Let's try something, let's try something else."},
    }, failures);
    expect("power delete that", endActionName("I'll be late. Power delete that."), "delete-that", failures);
    // A determiner directly before the command word turns it into an ordinary noun, so the text
    // must not be deleted.
    expect("the power delete that is none", endActionName("the power delete that"), "none", failures);
    auto runs = PowerWords::previewRuns("well power ellipsis maybe", {false, false});
    // The size is tested first so that runs[1] exists. The preview shows the single character
    // U+2026, whereas the formatted text holds three full stops.
    expect("preview of an ellipsis", runs.size() == 3 && runs[1] == PowerWords::PreviewRun{PowerWords::PreviewRun::Kind::mark, "\u2026"},
           true, failures);
}

}  // namespace quendra::CommandWord

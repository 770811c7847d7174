/*
 * Builds the status menu's rows from a state value, and holds named sample states to build them
 * from. Rows are appended from top to bottom, so the order of the statements is the order of the
 * menu. Readiness picks the head and decides which later rows appear or are enabled. Nothing is
 * kept between calls, but the wake row also reads the current command word, so the state alone
 * does not fix the result.
 */
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"

#include <stdexcept>

namespace quendra::StatusMenu {

namespace {

using Kind = Readiness::Kind;

// Adds the head and one row beneath it. A missing permission gets a button in place of the hint,
// so the state's note is not shown in those two cases.
void appendReadiness(const State& state, std::vector<Row>& rows) {
    switch (state.readiness.kind) {
    case Kind::needsMicrophone:
        rows.push_back(Row::head("Microphone Access Needed", true));
        rows.push_back(Row::action(Action::allowMicrophone, "Allow Microphone\u2026"));
        break;
    case Kind::needsAccessibility:
        rows.push_back(Row::head("Accessibility Access Needed", true));
        rows.push_back(Row::action(Action::allowAccessibility, "Allow Accessibility\u2026"));
        break;
    case Kind::ready:
        rows.push_back(Row::head(state.dictating.empty() ? "Ready to Dictate" : state.dictating, false));
        // The first text present wins: the note, then the start hint, then a sentence built from
        // the hotkey's mouse name.
        rows.push_back(
            Row::hint(state.note.value_or(state.startHint.value_or("Hold " + state.hotkey.mouseName() + " to dictate"))));
        break;
    case Kind::gettingReady:
        rows.push_back(Row::head("Getting Ready\u2026", false));
        rows.push_back(Row::hint(state.note.value_or(state.readiness.detail)));
        break;
    }
}

// Holds Quick Start permanently, while the top level offers it just until the first dictation.
Row helpRow() {
    return Row::Help{{Row::action(Action::quickStart, "Quick Start\u2026"),
                      Row::action(Action::shortcuts, "Shortcuts and Voice Commands\u2026"),
                      Row::action(Action::getHelp, "Get Help\u2026"),
                      Row::action(Action::troubleshooting, "Troubleshooting\u2026"), Row::separator(),
                      Row::action(Action::checkUpdates, "Check for Updates\u2026"),
                      Row::action(Action::about, "About Quendra")}};
}

}  // namespace

std::vector<Row> rows(const State& state) {
    std::vector<Row> rows;
    const Kind readiness = state.readiness.kind;
    appendReadiness(state, rows);
    if (!state.problems.empty()) {
        // Each problem gets its own line, but a single retry row follows them all.
        for (const auto& problem : state.problems) rows.push_back(Row::problem(problem));
        rows.push_back(Row::action(Action::retryDownloads, "Try Download Again"));
    }
    // Until the first dictation is done, two rows carry quickStart, this one and the one under
    // Help, so a search by action can meet both.
    if (!state.firstDictationDone) rows.push_back(Row::action(Action::quickStart, "Quick Start\u2026"));
    if (readiness == Kind::ready) {
        if (state.wakeLine) rows.push_back(Row::status(*state.wakeLine));
        // Built directly because this kind also carries the developer switch it belongs to.
        if (state.savingRecordings == true)
            rows.push_back(Row::DevStatus{"Saving audio recordings", DevFeature::saveRecordings});
    }
    rows.push_back(Row::separator());
    rows.push_back(Row::action(Action::copyLast, "Copy Last Dictation", "c", state.canCopy));
    std::optional<std::string> cancelled;
    // The preview of the last cancelled dictation becomes the paste row's subtitle. It doesn't
    // enable the row, which depends on canCopy alone.
    if (state.lastCancelled) cancelled = CancelKeeper::previewWords(*state.lastCancelled);
    rows.push_back(Row::action(Action::pasteLast, "Paste Last Dictation", unicode::lowercased(GlobalKeys::pasteLast.keyName), state.canCopy, false, cancelled));
    // The speed row brings a separator on each side. Without a title all three are left out, and
    // the copy, paste and history rows form one group.
    if (state.speedTitle) {
        rows.push_back(Row::separator());
        rows.push_back(Row::action(Action::yourSpeed, *state.speedTitle, "", true, false, state.speedSubtitle));
        rows.push_back(Row::separator());
    }
    rows.push_back(Row::action(Action::history, "Dictation History\u2026", "y"));
    // Transcribing a file stays possible when a permission is missing; it is disabled only while
    // things are getting ready.
    rows.push_back(Row::action(Action::transcribe, "Transcribe Audio File\u2026", "t", readiness != Kind::gettingReady));
    if (state.readAloudShown)
        rows.push_back(Row::action(Action::readAloud, state.speaking ? "Stop Reading" : "Read Aloud", "r"));
    // The three Option rows are present in every result, and it is the fill that hides them.
    rows.push_back(Row::action(Action::openLog, "Open Log"));
    rows.push_back(Row::action(Action::openFullLog, "Open Full Log"));
    rows.push_back(Row::action(Action::runSetup, "Run Setup Again\u2026"));
    rows.push_back(Row::separator());
    // Listening for the wake word is offered without Accessibility access, but not without the
    // microphone or while getting ready. The row stays in the menu when disabled, and its check
    // mark still follows wakeOn.
    const bool wakeUsable = readiness == Kind::ready || readiness == Kind::needsAccessibility;
    rows.push_back(Row::action(Action::toggleWake,
                               "Enable wake word " + quotedWakePhrase(state.wakePhrase, CommandWord::current()),
                               unicode::lowercased(GlobalKeys::toggleListening.keyName),
                               wakeUsable, state.wakeOn));
    rows.push_back(Row::separator());
    rows.push_back(Row::action(Action::settings, "Settings\u2026", ","));
    rows.push_back(helpRow());
    rows.push_back(Row::separator());
    rows.push_back(Row::action(Action::quit, "Quit Quendra", "q"));
    return rows;
}

// Built once on first use and kept until the program ends, so references into the list stay valid.
const std::vector<Sample>& samples() {
    static const std::vector<Sample> built = [] {
        State base;
        base.readiness = Readiness::ready();
        base.hotkey = HotkeyChoice::modifier(61);
        base.firstDictationDone = true;
        base.wakeOn = true;
        base.wakePhrase = "Power";
        base.wakeLine = "Listening for wake word \u201cpower\u201d";
        base.canCopy = true;
        base.readAloudShown = true;

        // Starts from the ready state and undoes what a new user lacks. The two permission samples
        // copy this one, so a change here before those copies reaches them too.
        State firstLaunch = base;
        firstLaunch.readiness = Readiness::gettingReady("Downloading the speech model (about 0.6 GB)\u2026");
        firstLaunch.firstDictationDone = false;
        firstLaunch.wakeOn = false;
        firstLaunch.wakeLine.reset();
        firstLaunch.canCopy = false;
        State microphone = firstLaunch;
        microphone.readiness = Readiness::needsMicrophone();
        State accessibility = firstLaunch;
        accessibility.readiness = Readiness::needsAccessibility();
        // Differs from the base in one flag, which adds the Quick Start row.
        State beforeFirst = base;
        beforeFirst.firstDictationDone = false;
        State testBuild = base;
        testBuild.wakeLine = "Listening for wake word \u201cpower\u201d on AB17X USB Audio";
        testBuild.savingRecordings = true;
        testBuild.devBuildVersion = "1.0.8 (b4c9f1c)";
        State fnKey = base;
        fnKey.hotkey = HotkeyChoice::modifier(63);
        fnKey.wakeOn = false;
        fnKey.wakeLine.reset();
        // The wake word stays on while its status line is gone, so the menu shows a checked
        // toggle, one problem line and the retry row.
        State downloadFailed = base;
        downloadFailed.wakeLine.reset();
        downloadFailed.problems = {"Wake word off: the voice detector didn't download"};
        return std::vector<Sample>{{"1-first-launch", firstLaunch},
                                   {"2-microphone-needed", microphone},
                                   {"2b-accessibility-needed", accessibility},
                                   {"3-ready-wake-on", base},
                                   {"3b-ready-before-first-dictation", beforeFirst},
                                   {"6-test-build", testBuild},
                                   {"7-fn-key-wake-off", fnKey},
                                   {"8-download-failed", downloadFailed}};
    }();
    return built;
}

// The name must match exactly, number included, as in "3-ready-wake-on". An unknown name throws,
// so a typing mistake can't pass for an empty state.
const State& sample(const std::string& name) {
    for (const auto& entry : samples())
        if (entry.name == name) return entry.state;
    throw std::out_of_range("no status menu sample named " + name);
}

}  // namespace quendra::StatusMenu

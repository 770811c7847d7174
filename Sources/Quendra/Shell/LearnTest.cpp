/*
 * Runs the correction learner once from the command line against a field of a running application.
 * isLearnTest decides whether the arguments fit and must have said yes before runLearnTestMode,
 * which reads the same arguments again without testing them. The mode builds a watcher on the
 * session's desktop and the shared settings, and learnFromField drives the main loop, picks out
 * what was learned and restores the stored list. The resulting text goes to standard output.
 */
#include "Sources/Quendra/Shell/LearnTest.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Learner/Watcher.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/LinuxDesktop.hpp"
#include "Sources/Quendra/Shell/SpellChecking.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace quendra {
namespace {

// The session's desktop backends, made once and kept to the end of the process: the mode's test
// of its arguments already needs the workspace, and the mode then works with the same backends.
ModeDesktop& sessionDesktop(const std::string& program) {
    // Built from the program name of the first call; later calls get the same object, whatever
    // name they pass.
    static ModeDesktop* const desktop = new ModeDesktop(program);
    return *desktop;
}

// Returns a copy of the first match that has not terminated, so the result stays valid after the
// list of applications is gone.
std::optional<appkit::RunningApplication> runningApp(const appkit::Workspace& workspace, const std::string& bundleID) {
    for (const auto& app : workspace.runningApplications())
        if (app.bundleIdentifier == bundleID && !app.isTerminated) return app;
    return std::nullopt;
}

}  // namespace

std::vector<std::string> suggestionLines(const std::vector<DictionarySuggestion>& suggestions) {
    std::vector<std::string> lines;
    for (const auto& suggestion : suggestions) lines.push_back(suggestion.heard + " \u2192 " + suggestion.term);
    return lines;
}

std::string learnFromField(Learner::Watcher& watcher, Settings& settings, foundation::MainLoop& mainLoop,
                           const std::string& pasted, const std::string& app, int32_t pid, double seconds) {
    // A copy, not a reference: the learner changes the setting during the run, and this copy
    // serves both for the comparison and for putting the list back.
    const std::vector<DictionarySuggestion> kept = settings.suggestions;
    watcher.startWatching(pasted, app, pid);
    mainLoop.runFor(seconds);
    watcher.checkWatchedField();
    mainLoop.runFor(2);

    std::vector<DictionarySuggestion> found;
    // An entry is new when it equals none of the kept ones, so suggestions stored before the run
    // are not printed.
    for (const auto& suggestion : settings.suggestions.get())
        if (std::find(kept.begin(), kept.end(), suggestion) == kept.end()) found.push_back(suggestion);
    // Replaces the whole list, so it must come after the new entries have been copied into found.
    settings.suggestions = kept;

    std::string text;
    for (const auto& line : suggestionLines(found)) text += (text.empty() ? "" : "\n") + line;
    return found.empty() ? "no suggestions" : text;
}

// Needs at least five arguments: 0 is the program, 2 the bundle identifier and 4 the seconds. The
// number is tested first, so the desktop backends are not made for arguments that fail there.
bool isLearnTest(const std::vector<std::string>& arguments) {
    return doubleFromWholeText(arguments[4]).has_value() &&
           runningApp(*sessionDesktop(arguments[0]).services.workspace, arguments[2]).has_value();
}

int runLearnTestMode(const std::vector<std::string>& arguments) {
    ModeDesktop& desktop = sessionDesktop(arguments[0]);
    const auto app = runningApp(*desktop.services.workspace, arguments[2]);
    foundation::Dispatcher& dispatcher = foundation::systemDispatcher();
    Settings& settings = Settings::shared();
    SideFiles& files = SideFiles::shared();
    EnhancedAccessibility enhanced(*desktop.services.accessibility, *desktop.services.workspace);
    BarWordNoticeBoard notices(dispatcher.mainLoop(), dispatcher.clock(), settings, files);  // shows nothing here
    // Stays false for the whole run, so the watcher never sees a dictation as busy.
    const std::atomic<bool> busy{false};
    // The application's spell checker: without a dictionary every lower-case word counts as
    // known, so the corrections found are those with capitals or digits.
    const auto checker = makeSpellChecker(foundation::EnvironmentLanguagePreferences());
    // Declared after the services and the spell checker it is built from, so it is destroyed
    // before them.
    Learner::Watcher watcher({*desktop.services.accessibility, dispatcher, settings, notices, enhanced, busy,
                              Learner::specialWordTest(knownWords(checker.get())), files.folder()});
    const std::string lines = learnFromField(watcher, settings, dispatcher.mainLoop(), arguments[3],
                                             app->localizedName.value_or("?"), app->processIdentifier,
                                             *doubleFromWholeText(arguments[4]));
    foundation::writeAll(STDOUT_FILENO, lines + "\n");
    return 0;
}

}  // namespace quendra

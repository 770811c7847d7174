/*
 * Finds a running app by its bundle identifier, asks it for its newest reply and reports the time
 * taken and the outcome as lines of text. runReadProbeMode builds the real services, parses the
 * arguments and prints; readProbe holds the logic and gets desktop, clock and sleep from its
 * caller, so it also runs on a simulated desktop.
 */
#include "Sources/Quendra/Shell/ReadProbe.hpp"

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/ReadAloud/NewestReply.hpp"
#include "Sources/Quendra/ReadAloud/ReplyLines.hpp"
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/LinuxDesktop.hpp"

namespace quendra {

std::optional<std::string> textSizeSummary(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::to_string(unicode::characterCount(*text)) + " chars, " +
           std::to_string(ReadAloud::nonEmptyLines(*text).size()) + " lines";
}

ReadProbeResult readProbe(const ReadProbeDesktop& desktop, const std::string& identifier, bool length,
                          bool skipNonSpeech) {
    std::optional<appkit::RunningApplication> app;
    for (const auto& running : desktop.workspace.runningApplications())
        if (running.bundleIdentifier == identifier) {
            // If several instances share the identifier, the first one listed is probed.
            app = running;
            break;
        }
    if (!app) return {{"not running"}, 1};

    // The reader waits and tells time through the same two functions that measure it here, so
    // pauses between its attempts count in the reported milliseconds.
    ReadAloud::NewestReply reader({desktop.accessibility, desktop.enhanced, desktop.now, desktop.sleep});
    const double start = desktop.now();
    const auto text = reader.newestReply(app->processIdentifier);
    // Taken before the speech preparation, so the figure covers the search for the reply alone.
    const double milliseconds = (desktop.now() - start) * 1000;

    ReadProbeResult result;
    result.lines.push_back(std::to_string(std::llround(milliseconds)) + " ms, accessibility=" +
                           (desktop.accessibility.isProcessTrusted(false) ? "yes" : "no"));
    std::optional<std::string> spoken;
    if (text)
        spoken = ReadAloud::prepareForSpeech(*text, skipNonSpeech, false, foundation::TimeZone::current(),
                                             std::chrono::system_clock::now());
    // The size is that of the spoken form, after the rewriting, not of the reply as the app shows
    // it. Dereferencing the summary is valid because spoken holds a value here.
    if (length && spoken) result.lines.push_back(*textSizeSummary(spoken));
    else if (spoken) result.lines.push_back(*spoken);
    else result.lines.push_back("(nothing found)");
    // Finding nothing is still a completed probe: the status stays 0 and the reader's last status,
    // if it has one, becomes a third line.
    if (!text) {
        const std::string why = reader.lastStatus();
        if (!why.empty()) result.lines.push_back("why: " + why);
    }
    return result;
}

int runReadProbeMode(const std::vector<std::string>& arguments) {
    // Declared first because the references below point into it; it must live until the probe
    // returns.
    const ModeDesktop session(arguments[0]);
    const auto& services = session.services;
    EnhancedAccessibility enhanced(*services.accessibility, *services.workspace);
    const foundation::Clock& clock = foundation::SystemClock::shared();
    bool length = false;
    // The options start at index 2, and "--length" may stand before or after the identifier.
    for (size_t i = 2; i < arguments.size(); ++i) length = length || arguments[i] == "--length";
    // The identifier: the first argument that is not "--length".
    std::string identifier;
    for (size_t i = 2; i < arguments.size() && identifier.empty(); ++i)
        if (arguments[i] != "--length") identifier = arguments[i];
    const auto result = readProbe({*services.workspace, *services.accessibility, enhanced,
                                   [&clock] { return clock.monotonicSeconds(); },
                                   [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }},
                                  identifier, length, Settings::shared().skipNonSpeech.get());
    for (const auto& line : result.lines) std::cout << line << '\n';
    std::cout.flush();
    return result.status;
}

}  // namespace quendra

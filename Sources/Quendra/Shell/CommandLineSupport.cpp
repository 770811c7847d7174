/*
 * Holds the small helpers that command-line modes share: finding options, reading numbers
 * strictly, laying out output, and naming microphones. Readers return none instead of throwing, so
 * a caller chooses its own default or error. The last function differs in kind: it drives a
 * speaker on a main loop and blocks until the reading ends or time runs out.
 */
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"

#include <algorithm>
#include <charconv>

#include <unistd.h>

namespace quendra {

bool hasOption(const std::vector<std::string>& arguments, const std::string& option) {
    return indexOfOption(arguments, option).has_value();
}

void printLine(const std::string& line) { foundation::writeAll(STDOUT_FILENO, line + "\n"); }

std::optional<size_t> indexOfOption(const std::vector<std::string>& arguments, const std::string& option) {
    const auto found = std::find(arguments.begin(), arguments.end(), option);
    // A repeated option gives its first position; later ones are not seen.
    if (found == arguments.end()) return std::nullopt;
    return size_t(found - arguments.begin());
}

std::optional<double> doubleFromWholeText(std::string_view text) {
    // from_chars takes a leading "-" but no "+", so one plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == ' ') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "0.1x" parses without an error but stops before the "x", and "1e999"
    // is consumed whole but is out of range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string fixedColumn(double value, int fractionDigits, size_t width) {
    std::string text = foundation::fixedDecimal(value, fractionDigits);
    // Pads on the left and never cuts: 3.14159 with 2 digits and width 6 gives "  3.14", while a
    // number longer than the width comes out whole.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::optional<long long> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // With the plus removed, from_chars would read the rest of "+-5" as -5, so a second sign
        // is refused here. An empty text or a lone "+" fails in from_chars itself.
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

foundation::Error checkError(const std::string& message) { return foundation::Error("Quendra", 1, message); }

std::optional<long long> intAfterOption(size_t index, const std::vector<std::string>& arguments) {
    // An option that stands last has no value after it. Adding to `index` rather than subtracting
    // from the size avoids unsigned wrap-around for an empty vector.
    if (index + 1 >= arguments.size()) return std::nullopt;
    return wholeNumber(arguments[index + 1]);
}

std::optional<std::string> secondsText(std::optional<double> seconds) {
    if (!seconds) return std::nullopt;
    return foundation::fixedDecimal(*seconds, 2) + "s";
}

std::vector<std::string> micKindNames(const std::vector<MicKind>& kinds) {
    std::vector<std::string> names;
    for (MicKind kind : kinds) names.emplace_back(foundation::rawValue(kind));
    return names;
}

std::vector<std::pair<std::string, std::string>> routeCandidates(const std::vector<MicInput>& inputs) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& input : inputs) pairs.emplace_back(input.uid, input.name);
    return pairs;
}

std::string micChoiceLabel(int which, const std::vector<MicInput>& inputs, MicRoute::Request request) {
    // `request` is a copy, so the caller's stays unchanged, and whatever it held in forPower is
    // overwritten by `which`.
    request.forPower = which == 1;
    auto chosen = MicRoute::route(inputs, request);
    if (chosen) return chosen->name;
    return which == 1 ? "paused" : "system default";
}

void readThroughSpeaker(Speaker& speaker, foundation::MainLoop& loop, const std::string& text, bool cue, double seconds,
                        bool keepClip) {
    // Shared with the end callback, which the speaker keeps after a timeout; a plain local would
    // be gone when a late end is reported.
    auto ended = std::make_shared<bool>(false);
    // The work is queued and starts once runUntil turns the loop. The text is copied in, but the
    // speaker is held by reference and must outlive the queued call.
    loop.post([&speaker, ended, text, cue, keepClip] {
        // Set before speaking starts, so an end reported from within speak is not missed.
        speaker.onEnd = [ended] { *ended = true; };
        speaker.speak(text, cue, keepClip);
    });
    loop.runUntil([ended] { return *ended; }, seconds);
    // Runs after a timeout as well, so the total wait can exceed `seconds`. The caller isn't told
    // which of the two ended the loop.
    speaker.waitForVoiceWork();
}

}  // namespace quendra

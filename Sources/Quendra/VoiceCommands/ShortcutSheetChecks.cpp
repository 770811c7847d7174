/*
 * Turns values of several types into text and hands them to the shared self-test helpers together
 * with the failure count. Strings, lists, counts and notice states all pass through text();
 * booleans go straight to expectBool.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetChecks.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

namespace quendra::ShortcutSheet {
namespace {

// The quotes keep items apart: the single item a, b prints as ["a, b"], the two items as ["a",
// "b"].
std::string listText(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const auto& item : items) quoted.push_back("\"" + item + "\"");
    std::string text = "[";
    text.append(unicode::joined(quoted, ", ")).append("]");
    return text;
}

}  // namespace

void Checks::text(const std::string& name, const std::string& got, const std::string& want) {
    SelfTest::expectString("shortcuts: " + name, got, want, failures);
}

void Checks::flag(const std::string& name, bool got, bool want) {
    SelfTest::expectBool("shortcuts: " + name, got, want, failures);
}

void Checks::list(const std::string& name, const std::vector<std::string>& got, const std::vector<std::string>& want) {
    text(name, listText(got), listText(want));
}

void Checks::count(const std::string& name, size_t got, size_t want) {
    text(name, std::to_string(got), std::to_string(want));
}

// Two states count as equal when encodeState writes them alike.
void Checks::state(const std::string& name, const WordNotices::State& got, const WordNotices::State& want) {
    text(name, WordNotices::encodeState(got), WordNotices::encodeState(want));
}

}  // namespace quendra::ShortcutSheet

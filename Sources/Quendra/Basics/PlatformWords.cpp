/*
 * Rewords user-visible texts for Linux and finds the words that still need it. Both jobs rest on
 * one whole-word replacement: onLinux() keeps its result, while the check replaces with nothing
 * and looks whether the text changed. The name of the settings app is read from the environment at
 * each call, so the same text can give another result on another desktop. Apart from that, the
 * constant table and word lists decide everything.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <cstdlib>

namespace quendra::PlatformWords {
namespace {

// Rows run from top to bottom, each on the result of the one before, so a phrase must precede the
// words inside it. "your Mac's voice" becomes "the system voice"; were "your Mac" first, it would
// end as "your computer's voice".
constexpr Replacement kTable[] = {
    {"this Mac", "this computer"},
    {"This Mac", "This computer"},
    {"your Mac's voice", "the system voice"},
    {"the Mac's voice", "the system voice"},
    {"your Mac", "your computer"},
    {"Your Mac", "Your computer"},
    {"my Mac", "my computer"},
    {"any Mac app", "any app"},
    {"Mac keyboards", "laptop keyboards"},
    {"A MacBook's", "A laptop's"},
    {"the MacBook mic", "the laptop's mic"},
    {"MacBook", "laptop"},
    {"Mac", "computer"},
    {"macOS", "your system"},
    {"Reveal in Finder", "Show in Files"},
    {"Show in Finder", "Show in Files"},
    {"Finder", "Files"},
    {"the Dock", "the taskbar"},
    {"Dock", "taskbar"},
    {"the menu bar", "the tray"},
    {"menu bar", "tray"},
    {"the menu-bar icon", "the tray icon"},
    {"the menu-bar menu", "the tray menu"},
    {"menu-bar", "tray"},
};

constexpr std::string_view kSettingsApp = "System Settings";

// Whether `word` stands at `at` in `text` as a whole word (letters, digits and an apostrophe's
// "s" after it do not continue it).
bool wholeWordAt(std::string_view text, size_t at, std::string_view word) {
    auto isWordCharacter = [](char c) {
        // Bytes from 0x80 up are parts of UTF-8 characters outside ASCII and count as letters. The
        // cast matters where char is signed: such bytes would be negative and fail the comparison.
        return foundation::isAsciiAlphanumeric(c) || static_cast<unsigned char>(c) >= 0x80;
    };
    if (at > 0 && isWordCharacter(text[at - 1])) return false;
    const size_t end = at + word.size();
    return end >= text.size() || !isWordCharacter(text[end]);
}

std::string replacedWholeWords(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    // `from` must not be empty: the search would then find the same position forever.
    for (size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, at + from.size())) {
        // A rejected match leaves `start` alone, so its text is copied with the next piece. In
        // "Macintosh Mac" the match at 0 is skipped, and the one at 10 first copies "Macintosh ".
        if (!wholeWordAt(text, at, from)) continue;
        out.append(text.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

// XDG_CURRENT_DESKTOP, a colon list such as "ubuntu:GNOME" or "KDE", names KDE Plasma.
bool isKde(std::string_view currentDesktop) {
    size_t start = 0;
    while (start <= currentDesktop.size()) {
        size_t end = currentDesktop.find(':', start);
        if (end == std::string_view::npos) end = currentDesktop.size();
        // Whole entries are compared, without regard to case: "sway:KDE" matches, "KDEX" does not.
        if (foundation::asciiLowercased(std::string(currentDesktop.substr(start, end - start))) == "kde") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::span<const Replacement> table() { return kTable; }

std::string settingsAppFor(std::string_view currentDesktop) {
    return isKde(currentDesktop) ? std::string(kSettingsApp) : "Settings";
}

std::string appShortcutsPlaceFor(std::string_view currentDesktop) {
    return settingsAppFor(currentDesktop) + (isKde(currentDesktop) ? " › Shortcuts › Quendra" : " › Apps › Quendra");
}

std::string settingsApp() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // getenv gives null for an unset variable, and a string_view must not be built from null.
    return settingsAppFor(desktop ? desktop : "");
}

std::string onLinux(std::string_view text) {
    std::string out = replacedWholeWords(text, kSettingsApp, settingsApp());
    for (const auto& [from, to] : kTable) out = replacedWholeWords(out, from, to);
    return out;
}

std::vector<std::string> otherPlatformWords(std::string_view text) {
    std::vector<std::string> found;
    auto note = [&](std::string_view word) {
        // Words come out in the order they are looked for, not the order they stand in the text,
        // and a repeat is dropped.
        if (std::find(found.begin(), found.end(), word) == found.end()) found.emplace_back(word);
    };
    if (settingsApp() != kSettingsApp && replacedWholeWords(text, kSettingsApp, "") != text) note(kSettingsApp);
    // "Mac" is not found inside "MacBook", where a letter follows it, so longer names need entries
    // of their own.
    for (std::string_view word : {"Mac", "macOS", "MacBook", "Finder", "Dock", "menu bar", "menu-bar", "Left Option",
                                  "Right Option", "Left Command", "Right Command", "Globe", "Spotlight", "Launchpad",
                                  "Mission Control", "Touch ID", "iCloud", "Keychain", "CAF", "AIFC"})
        if (replacedWholeWords(text, word, "") != text) note(word);
    // Matching is case-sensitive, hence both "Tap" and "tap". The key must follow directly, so
    // "Tap Right Alt" passes.
    for (std::string_view phrase : {"Drag this icon", "Drag the icon", "Drag me", "Hold the mouse button down",
                                    "under the list", "opens the matching page", "Tap Alt", "tap Alt", "Tap Ctrl",
                                    "tap Ctrl", "Tap Shift", "tap Shift", "Tap Super", "tap Super"})
        if (replacedWholeWords(text, phrase, "") != text) note(phrase);
    // Key symbols stand next to a key's name ("⌘V"), so anywhere.
    for (std::string_view symbol : {"⌘", "⌥", "⌃", "⇧"})
        if (text.find(symbol) != std::string_view::npos) note(symbol);
    return found;
}

std::vector<std::string> textsWithOtherPlatformWords(const std::vector<std::string>& texts) {
    std::vector<std::string> flagged;
    for (const auto& text : texts) {
        const auto words = otherPlatformWords(text);
        if (words.empty()) continue;
        std::string joined;
        for (const auto& word : words) joined += (joined.empty() ? "" : ", ") + word;
        flagged.push_back(text + " [" + joined + "]");
    }
    return flagged;
}

}  // namespace quendra::PlatformWords

#pragma once
// What the What's New window says for this release: its heading, the three items as runs of
// plain and bold text ("**" in the notes marks bold; the wake phrase is put in as plain text, so
// a phrase never turns into markup), the tour hint, and the preview images' wake phrase.
#include <optional>
#include <string>
#include <vector>

namespace quendra::WhatsNew {

// The release the notes describe (not the running build's version).
inline constexpr const char* notesVersion = "1.0.5";
inline constexpr const char* windowTitle = "What's New";
inline constexpr const char* optOutKey = "whatsNewOptOut";
inline constexpr const char* dontShowTitle = "Don't show this again";
inline constexpr const char* closeTitle = "Close";
inline constexpr const char* tourTitle = "Take the quick tour";

struct Run {
    std::string text;
    bool bold = false;
    bool operator==(const Run&) const = default;
};
using Item = std::vector<Run>;

// Runs of `notes`: each "**" toggles bold; an unclosed "**" is kept as plain text.
Item runs(const std::string& notes);
// Always three items.
std::vector<Item> items(const std::string& phrase, bool listening);
// The item's text without its marks.
std::string plainText(const Item& item);

std::string heading();                                    // "What's new in 1.0.5"
std::optional<std::string> updatedFrom(const std::optional<std::string>& from);  // "You updated from …"
std::string tourHint(const std::string& wakePhrase);
// The first preview's phrase: "Hey Quenny" for the pet name, else the command word's display form.
std::string previewWakePhrase(const std::string& commandWordDisplay);

}  // namespace quendra::WhatsNew

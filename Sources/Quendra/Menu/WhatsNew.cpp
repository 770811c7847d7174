/*
 * Builds the words of the update notes: notes marked with "**" become runs of plain and bold text,
 * and small helpers make the lines around them. The order inside `items` matters: `runs` parses
 * the marks first, and `fillIn` puts the wake phrase into the finished runs afterwards. Nothing is
 * stored here, so the view calls `items` again when a value changes.
 */
#include "Sources/Quendra/Menu/WhatsNew.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra::WhatsNew {

namespace {

// Replaces every `placeholder` in the runs' texts with `value`, taken as plain text.
void fillIn(Item& item, const std::string& placeholder, const std::string& value) {
    for (auto& run : item) run.text = unicode::replacingOccurrences(run.text, placeholder, value);
}

}  // namespace

// Walks from mark to mark, flipping `bold` at each one. "**a** b" gives an empty piece that is
// dropped, then "a" in bold, then " b" plain.
Item runs(const std::string& notes) {
    Item out;
    bool bold = false;
    size_t start = 0;
    // `start` may equal the size when the notes end in a mark; that last pass finds an empty piece
    // and leaves the loop.
    while (start <= notes.size()) {
        size_t mark = notes.find("**", start);
        // A mark that opens bold counts only when a closing one follows.
        if (mark != std::string::npos && !bold && notes.find("**", mark + 2) == std::string::npos) mark = std::string::npos;
        const std::string piece = notes.substr(start, mark == std::string::npos ? std::string::npos : mark - start);
        if (!piece.empty()) out.push_back({piece, bold});
        if (mark == std::string::npos) break;
        bold = !bold;
        start = mark + 2;
    }
    return out;
}

std::vector<Item> items(const std::string& phrase, bool listening) {
    const std::string quoted = phrase.empty() ? "your wake phrase" : "\u201c" + phrase + "\u201d";
    // The placeholder holds no markup character, so filling it in after parsing keeps the phrase plain.
    Item listen = runs(std::string("**Listen for \x01:** say \x01 to start dictating with no key. ") +
                       (listening ? "It's on now." : "Off until you turn it on.") + " **" + GlobalKeys::text(GlobalKeys::toggleListening) + "** turns it on or off.");
    fillIn(listen, "\x01", quoted);
    return {listen,
            runs("**No more pause on the first dictation after an update.** The bar and your words appear straight away."),
            runs("**Change your wake phrase** right in Settings \u2192 General, and see your finish phrase there too.")};
}

std::string plainText(const Item& item) {
    std::string text;
    for (const auto& run : item) text += run.text;
    return text;
}

std::string heading() { return std::string("What's new in ") + notesVersion; }

// No earlier version gives no line at all, which lets the view leave out the row.
std::optional<std::string> updatedFrom(const std::optional<std::string>& from) {
    if (!from) return std::nullopt;
    return "You updated from " + *from;
}

std::string tourHint(const std::string& wakePhrase) {
    return "New here since the send phrase and \u201c" + wakePhrase +
           "\u201d? The quick tour shows both in about a minute.";
}

std::string previewWakePhrase(const std::string& commandWordDisplay) {
    return commandWordDisplay == kPetName ? "Hey " + commandWordDisplay : commandWordDisplay;
}

}  // namespace quendra::WhatsNew

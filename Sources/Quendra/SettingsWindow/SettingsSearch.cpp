/*
 * Builds the list of searchable settings and ranks the entries that fit a query. makeIndex() joins
 * two fixed lists around the voice commands, and its order later breaks ties in the ranking.
 * Queries and entries go through the same words() split, so both sides are compared in the same
 * form. search() first filters with matches(), then tests the label alone to decide which hits
 * lead. Nothing is kept between calls, so the caller holds the index and passes it in.
 */
#include "Sources/Quendra/SettingsWindow/SettingsSearch.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"

#include <algorithm>

namespace quendra {
namespace {

using Tab = SettingsTab;
using Fold = SettingsDisclosure;

// Takes an entry as anchored unless told otherwise. The entries that pass false stand for a whole
// page, so they have no row of their own to scroll to. The id of an anchored entry has to equal
// its row's "settingsAnchor", or the scroller finds nothing.
SettingsSearchItem entry(const char* id, const char* label, Tab tab, std::optional<Fold> fold, const char* keywords,
                         bool anchored = true) {
    return {id, label, tab, fold, keywords, anchored};
}

// The order counts: among equal hits on one page, the entry listed earlier comes first. The voice
// entries stand last so that the commands added after them carry on the same page.
std::vector<SettingsSearchItem> fixedBeforeCommands() {
    return {
        entry("general.shortcut", "Dictation Shortcut", Tab::general, {}, "hotkey key hold hands-free tap option fn globe mouse"),
        entry("general.cleanup", "Text Cleanup", Tab::general, {}, "turbo literal light paragraphs smart ai filler um"),
        entry("general.shiftReturn", "Hold Shift with the shortcut to press Return after pasting", Tab::general,
              Fold::dictation, "send enter"),
        entry("general.bar", "Show the dictation window", Tab::general, {}, "overlay bar recording preview"),
        entry("general.barPosition", "Position", Tab::general, {}, "overlay top bottom move drag where spot"),
        entry("general.micOnBar", "Show microphone info", Tab::general, {}, "mic microphone overlay bar input device"),
        entry("general.liveText", "Show live text while dictating", Tab::general, {}, "preview words"),
        entry("general.wordCount", "Show word count", Tab::general, {}, "words characters moji count length limit"),
        entry("general.speedOnBar", "Show dictation speed", Tab::general, {}, "wpm words per minute speed fast"),
        entry("general.sounds", "Play a sound when dictation starts and stops", Tab::general, {}, "sound chime beep"),
        entry("general.readAloud", "Read Aloud", Tab::general, {}, "power read speak voice aloud"),
        entry("general.readingVoice", "Reading voice (English)", Tab::general, {},
              "natural voice download remove sample read aloud speak"),
        entry("general.readingSpeed", "Reading speed", Tab::general, {}, "read aloud speed faster slower rate pace voice"),
        entry("general.skipNonSpeech", "Reading: Optimized or Literal", Tab::general, {},
              "read aloud optimized literal ids hashes header timestamps mentions codes skip non-speech"),
        entry("general.login", "Ask to open at login", Tab::general, {}, "startup start log in launch"),
        entry("general.updates", "Check for updates automatically", Tab::general, {}, "update version check now"),
        entry("mic.choice", "Microphone", Tab::microphone, {}, "mic input automatic order"),
        entry("mic.order", "Microphone order", Tab::microphone, {},
              "mic headphones airpods usb webcam display built-in macbook lid"),
        entry("voice.wake", "Enable wake word", Tab::voice, {}, "power start listen hands-free"),
        entry("voice.airpods", "Listen for wake word \u201Cpower\u201D through Bluetooth headphones", Tab::voice,
              Fold::wakeWord, "headphones bluetooth mic wake"),
        entry("voice.wakeWord", "Wake word", Tab::voice, Fold::wakeWord, "phrase power reset"),
        entry("voice.commandWord", "Command word", Tab::voice, Fold::wakeWord,
              "power word rename change commands start quenny"),
    };
}

// These follow the voice commands in the index. Each whole-page entry is listed ahead of the other
// entries of its page, so it leads them when they rank equally.
std::vector<SettingsSearchItem> fixedAfterCommands() {
    return {
        entry("apps.page", "Apps & Websites", Tab::apps, {}, "app website site lowercase profile", false),
        entry("dictionary.page", "Dictionary", Tab::dictionary, {},
              "words vocabulary spelling names import export suggest corrections", false),
        entry("dictionary.autoAdd", "Add corrected words automatically", Tab::dictionary, {},
              "learn corrections auto add dictionary words tell notices weekly digest approve"),
        entry("snippets.page", "Snippets", Tab::snippets, {}, "text expansion cue insert", false),
        entry("speed.page", "Your Speed", Tab::speed, {}, "wpm words per minute time saved typing", false),
        entry("speed.track", "Track my speed", Tab::speed, {}, "your speed wpm words per minute time saved typing"),
        entry("speed.typing", "Your typing speed", Tab::speed, {}, "typing test wpm keyboard baseline estimate set my own"),
        entry("speed.reset", "Reset speed totals", Tab::speed, {}, "start again zero clear time saved"),
        entry("privacy.permissions", "Permissions", Tab::privacy, {}, "microphone accessibility allow system settings"),
        entry("privacy.history", "Keep a history of dictations", Tab::privacy, {}, "history saved past"),
        entry("privacy.keep", "Keep the newest dictations", Tab::privacy, {},
              "history limit how many 1000 10000 everything custom size"),
        entry("privacy.clear", "Clear dictation history", Tab::privacy, {},
              "delete history open older than week month year all"),
        entry("privacy.speedTotals", "Speed totals", Tab::privacy, {}, "your speed counts words seconds wpm"),
        entry("privacy.logText", "Include dictated text in the log (for troubleshooting)", Tab::privacy, {}, "log privacy"),
        entry("agents.page", "AI Agents", Tab::agents, {}, "claude code codex cursor skill transcribe", false),
        entry("trouble.mic", "Test Microphone", Tab::troubleshooting, {}, "mic level hear"),
        entry("trouble.model", "Speech model", Tab::troubleshooting, {}, "parakeet download"),
        entry("trouble.log", "Open Log", Tab::troubleshooting, {}, "support"),
        entry("trouble.fullLog", "Open Full Log", Tab::troubleshooting, {}, "support"),
        entry("trouble.setup", "Run Setup Again\u2026", Tab::troubleshooting, {}, "onboarding permissions first-time"),
    };
}

// Marks count as part of a word, so a letter written with a separate combining accent is not split
// in two.
bool isWordCharacter(char32_t c) { return unicode::isLetter(c) || unicode::isMark(c) || unicode::isNumber(c); }

// Every query word begins one of `words`.
bool allBegin(const std::vector<std::string>& queryWords, const std::vector<std::string>& words) {
    // The query words may come in any order, and two of them may begin the same word. "order mic"
    // fits "Microphone order", while "phone" does not, because it begins no word there. An empty
    // query would fit everything, so search() turns it away before it gets here.
    return std::all_of(queryWords.begin(), queryWords.end(), [&](const std::string& query) {
        return std::any_of(words.begin(), words.end(), [&](const std::string& word) { return word.starts_with(query); });
    });
}

}  // namespace

std::vector<SettingsSearchItem> SettingsSearchItem::makeIndex(const Settings& settings) {
    std::vector<SettingsSearchItem> index = fixedBeforeCommands();
    // The spoken names are read from the settings now, so an index built before the command word
    // changes keeps the old names.
    for (VoiceCommand command : VoiceCommands::paneCommands())
        index.push_back({"voice." + std::string(VoiceCommands::rawValue(command)),
                         VoiceCommands::spokenName(command, settings), Tab::voice, std::nullopt,
                         "voice command phrase practice", true});
    // The second list is a temporary that nobody else reads, so its entries are moved out and not
    // copied.
    for (SettingsSearchItem& item : fixedAfterCommands()) index.push_back(std::move(item));
    return index;
}

std::vector<std::string> SettingsSearchItem::words(const std::string& text) {
    // Lower-casing comes first so that case never matters. A hyphen or quotation mark ends a word:
    // "Hands-free" gives "hands" and "free", and a query typed with the hyphen gives the same two.
    return unicode::runsWhere(unicode::lowercased(text), isWordCharacter);
}

bool SettingsSearchItem::matches(const std::vector<std::string>& queryWords) const {
    std::string text = label;
    // The blanks keep the last word of one part from running into the first of the next, which
    // would hide the second from a match on its beginning.
    text.append(" ").append(title(tab)).append(" ").append(keywords);
    // Only a folded entry has this title, so the name of a fold also finds the settings inside it.
    if (disclosure) text.append(" ").append(title(*disclosure));
    return allBegin(queryWords, words(text));
}

std::vector<SettingsSearchItem> SettingsSearchItem::search(const std::string& query,
                                                           const std::vector<SettingsSearchItem>& index) {
    const std::vector<std::string> queryWords = words(query);
    // A query of blanks or punctuation alone gives no words, and without this return every entry
    // would match.
    if (queryWords.empty()) return {};
    // Holds the place in the index and not the entry itself, so sorting moves small records and
    // the index stays as it was.
    struct Match {
        bool labelHit;
        size_t position;
    };
    std::vector<Match> found;
    // The label has to hold all the query words to count as a label hit. For "mic", "Test
    // Microphone" is one, while "Permissions" matches through its keywords only and so ranks
    // lower, whatever the pages.
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i].matches(queryWords)) found.push_back({allBegin(queryWords, words(index[i].label)), i});
    // Positions are unique, so no two matches compare equal and the result is the same on every
    // run, although std::sort is not stable. Pages are compared by enum value, so reordering
    // SettingsTab reorders the results.
    std::sort(found.begin(), found.end(), [&](const Match& a, const Match& b) {
        if (a.labelHit != b.labelHit) return a.labelHit;
        if (index[a.position].tab != index[b.position].tab) return index[a.position].tab < index[b.position].tab;
        return a.position < b.position;
    });
    std::vector<SettingsSearchItem> results;
    for (const Match& match : found) results.push_back(index[match.position]);
    return results;
}

std::string SettingsSearchItem::caption() const {
    std::string text(title(tab));
    // The fold's title is added only when the entry has one; otherwise the caption is the page
    // title alone.
    if (disclosure) text += " \u203A " + std::string(title(*disclosure));
    return text;
}

}  // namespace quendra

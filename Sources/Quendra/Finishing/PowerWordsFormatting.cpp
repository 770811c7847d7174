// Formatting a whole text by its commands, joining the lines, and the per-app options.
#include "Platform/Foundation/NameTagger.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"
#include "Sources/Quendra/Finishing/PowerWordsBuilder.hpp"
#include "Sources/Quendra/Finishing/PowerWordsText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <algorithm>

namespace quendra::PowerWords {

// Text between two commands goes to the builder first, then the command itself, so the builder
// gets both in spoken order. When pairing leaves no command, the result is nullopt and not a copy
// of the text.
std::optional<Formatted> apply(std::string_view text, const Options& options, const foundation::NameTagger& names) {
    auto found = resolvePairs(matches(text, options.barePhrases), text);
    if (found.empty()) return std::nullopt;
    Builder builder(names);
    // One count for the whole text: it turns the first "quotes" into an opening mark and the
    // second into a closing one.
    OpenCounts open;
    size_t cursor = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        const Match& match = found[i];
        Action resolved = resolveMark(match.action, open, options.smartQuotes);
        builder.word(segmentBefore(text, cursor, match.range.begin, i == 0, resolved));
        // Both look-aheads start at the end of the match, so in "Power dash. 20" the digit is
        // still found behind the full stop.
        builder.apply(resolved, numberFollows(text, match.range.end), sentenceEndFollows(text, match.range.end));
        cursor = match.range.end;
    }
    // The tail loses the punctuation that followed the last command but keeps its own ending.
    builder.word(droppingLeadingSoft(text.substr(cursor)));
    return builder.finish();
}

std::optional<Formatted> apply(std::string_view text, const Options& options) {
    static const foundation::NullNameTagger noNames;
    return apply(text, options, noNames);
}

std::string joinLines(const Formatted& formatted) {
    std::string joined;
    for (size_t i = 0; i < formatted.lines.size(); ++i) {
        // breaks[i - 1] stands between line i - 1 and line i; a missing entry adds nothing.
        if (i > 0 && i - 1 < formatted.breaks.size()) joined += formatted.breaks[i - 1];
        joined += formatted.lines[i].protectedText;
    }
    // Commas and ellipses that a command put in travel as private-use characters and become real
    // marks again here.
    return unicode::replacingOccurrences(unicode::replacingOccurrences(joined, "\uE000", ","), "\uE001", "...");
}

// Counts repeats: two commas in the marks need two in the text, so "a, b c" fails and extra commas
// do no harm. The order is not compared.
bool marksKept(const std::vector<std::string>& marks, std::string_view text) {
    auto occurrences = [&](const std::string& mark) {
        size_t count = 0;
        for (size_t at = text.find(mark); at != std::string_view::npos; at = text.find(mark, at + mark.size())) ++count;
        return count;
    };
    for (const auto& mark : marks)
        if (occurrences(mark) < static_cast<size_t>(std::count(marks.begin(), marks.end(), mark))) return false;
    return true;
}

Options options(std::string_view appName) {
    auto stored = UserDefaultsStore::standard().boolValue("NSAutomaticQuoteSubstitutionEnabled");
    return options(appName, smartQuotesSetting(stored), false);
}

// A setting that was never stored counts as on.
bool smartQuotesSetting(std::optional<bool> stored) { return stored.value_or(true); }

Options options(std::string_view appName, bool smartQuotesSetting, bool barePhrases) {
    std::string name = unicode::lowercased(appName);
    bool editor = std::any_of(codeEditors().begin(), codeEditors().end(),
                              [&](const std::string& app) { return unicode::lowercased(app) == name; });
    // Editors must match by whole name in any case, while the IntelliJ test is a prefix, so
    // "IntelliJ IDEA Ultimate" counts too.
    bool smart = smartQuotesSetting && !isTerminal(appName) && !appName.starts_with("IntelliJ IDEA") && !editor;
    return {smart, barePhrases};
}

std::string capitalizeFirst(std::string_view text) {
    auto points = unicode::codePoints(text);
    if (points.empty() || !unicode::isLetter(points.front())) return std::string(text);
    return unicode::uppercasingFirstCharacter(text);
}

std::string lowercaseFirst(std::string_view text, const foundation::NameTagger& names) {
    auto points = unicode::codePoints(text);
    if (points.empty() || !unicode::isUppercase(points.front())) return std::string(text);
    size_t end = 0;
    while (end < points.size() && (unicode::isLetter(points[end]) || points[end] == U'\'' || points[end] == U'\u2019'))
        ++end;
    std::u32string first = points.substr(0, end);
    if (first == U"I" || first.starts_with(U"I'") || first.starts_with(U"I\u2019")) return std::string(text);
    // A second capital marks a word such as "NASA", which stays. The min keeps the start in range
    // when no letter was collected.
    if (std::any_of(first.begin() + std::min<size_t>(1, first.size()), first.end(), unicode::isUppercase))
        return std::string(text);
    if (first.size() == 1 || names.nameAt(text, 0)) return std::string(text);
    return unicode::lowercased(unicode::utf8(points.substr(0, 1))) + unicode::utf8(std::u32string_view(points).substr(1));
}

}  // namespace quendra::PowerWords

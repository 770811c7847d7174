/*
 * Turns the text of a log into entries that rules can examine and people can be shown. readLogTail
 * fetches the end of a file; read splits text into lines, starts at the last week, keeps stamped
 * lines of a known shape and masks them, and attaches their continuation lines. Along the way it
 * collects device names in order of first appearance, and ShownText later replaces them by
 * letters. Entries build their rule text and shown text on first use and keep them, so msg and
 * cont must be final by then.
 */
#include "Sources/Quendra/LogCheck/LogRead.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quendra::LogCheck {
namespace {

bool isBlank(std::string_view line) {
    for (char32_t c : unicode::codePoints(line))
        if (!unicode::isWhitespace(c)) return false;
    return true;
}

// "a\r\nb\rc" becomes "a\nb\nc": a return before a line feed is left out, as the line feed itself
// is copied next, and a lone return becomes a line feed.
std::string withLineFeedsOnly(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '\n') continue;
        else out += '\n';
    }
    return out;
}

// The views point into the caller's text, which must outlive them. A final line feed adds no empty
// line: "a\n\nb\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string_view> lineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

// The stamp and where the message begins.
std::optional<std::pair<std::string, size_t>> stampMatch(std::string_view line, const Rules& rules) {
    // This cheap test spares the pattern on lines that can't carry a stamp.
    if (line.empty() || line[0] != '[') return std::nullopt;
    auto match = rules.stamp->re().matchAtStart(line);
    if (!match || match->range.start != 0 || match->groups.empty() || !match->groups[0]) return std::nullopt;
    return std::pair{std::string(match->group(line, 1)), match->range.end};
}

}  // namespace

// Each line brings its own line feed in front, so the result can be appended directly to a
// message.
std::string Entry::continuationText() const {
    std::string text;
    for (const Line& line : cont) text += "\n" + line.text;
    return text;
}

// Built at the first call and then kept; a continuation line added afterwards would not show up.
const std::string& Entry::ruleText() const {
    if (!ruleText_) ruleText_ = msg + continuationText();
    return *ruleText_;
}

std::optional<std::string> readLogTail(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // The size comes from seeking to the end, so something that can't seek, such as a pipe, gives
    // nothing.
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) {
        ::close(fd);
        return std::nullopt;
    }
    (void)::lseek(fd, size >= kLogTailBytes ? size - kLogTailBytes : 0, SEEK_SET);
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is no failure, so it tries
        // again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    // No bytes from a file of size 0 is an empty log. No bytes from a larger one means that it
    // shrank after it was measured, which counts as a failed read.
    if (bytes.empty()) return size == 0 ? std::optional<std::string>("") : std::nullopt;
    // The tail may begin in the middle of a multi-byte character, so the bytes are decoded and
    // encoded anew.
    return unicode::utf8(unicode::codePoints(bytes));
}

std::vector<std::string> splitLines(std::string_view text) {
    std::string normalized = text.find('\r') == std::string_view::npos ? std::string(text) : withLineFeedsOnly(text);
    std::vector<std::string> lines;
    // Copies each view into a string of its own, because the views point into the local text
    // above.
    for (std::string_view line : lineViews(normalized)) lines.emplace_back(line);
    return lines;
}

std::optional<std::string> stamp(std::string_view line, const Rules& rules) {
    auto match = stampMatch(line, rules);
    if (!match) return std::nullopt;
    return match->first;
}

// 604800 seconds before 2026-10-31T09:00:00Z is 2026-10-24T09:00:00Z. An unreadable stamp gives
// "", and since no string sorts before "", weekStart then cuts nothing off.
std::string stampMinus(std::string_view stampText, double seconds) {
    auto date = foundation::parseISO8601(stampText);
    if (!date) return "";
    auto earlier = *date - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(seconds));
    return foundation::iso8601UTC(earlier);
}

// Returns the index of the first line to read. The week is measured back from the newest stamp in
// the log, not from the clock, so the same text gives the same answer on another day.
size_t weekStart(const std::vector<std::string_view>& lines, const Rules& rules) {
    std::optional<size_t> last;
    std::string lastStamp;
    for (size_t i = lines.size(); i-- > 0;) {
        if (auto found = stamp(lines[i], rules)) {
            last = i;
            lastStamp = *found;
            break;
        }
    }
    // Without a single stamp there is nothing to measure from, so reading starts at the top.
    if (!last) return 0;
    const std::string cut = stampMinus(lastStamp, kWeekSeconds);
    // Skips the continuation lines that still belong to the old entry; if no stamp follows, it
    // stays where it began.
    auto firstStampedFrom = [&](size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (stamp(lines[i], rules)) return i;
        return from;
    };
    // Walks back from the line before the newest stamp down to index 1 and stops at the first one
    // older than the cut. Stamps are compared as text, which sorts by time while they share one
    // ISO 8601 form in UTC.
    for (size_t i = *last; i-- > 1;) {
        auto found = stamp(lines[i], rules);
        if (!found || *found >= cut) continue;
        return firstStampedFrom(i + 1);
    }
    // The loop ends before index 0, so the top line is tested here. With an old line, its
    // continuation and a new line, reading starts at index 2.
    auto first = stamp(lines[0], rules);
    if (first && *first < cut && lines.size() > 1) return firstStampedFrom(1);
    return 0;
}

// An empty list and nothing mean different things: a shape without a device pattern has no names
// and the line stays, while a pattern that fails to match makes read drop the line.
std::optional<std::vector<std::string>> devices(std::string_view message, const Shape& shape,
                                                const Rules& rules) {
    std::vector<std::string> names;
    if (!shape.devices) return names;
    auto groups = shape.devices->groups(message);
    if (!groups) return std::nullopt;
    for (const auto& group : *groups) {
        if (!group) continue;
        // One group may hold several names in a row, which the shape's split pattern takes apart.
        std::vector<std::string> pieces = shape.split ? shape.split->split(*group) : std::vector<std::string>{*group};
        for (const std::string& piece : pieces) {
            std::string name = unicode::trimmedWhitespace(piece);
            // The name is lowercased for this lookup, so notDevices has to hold lower-case words
            // to have an effect.
            if (name.empty() || rules.notDevices.contains(unicode::lowercased(name))) continue;
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::string deviceName(int64_t index, std::string_view name, const std::vector<std::string>& keywords) {
    std::string letters;
    // Counts like spreadsheet columns: 0 is A, 25 is Z, 26 is AA and 701 is ZZ. The -1 is needed
    // because there is no letter for zero; without it 26 would become BA.
    for (int64_t i = index; i >= 0; i = i / 26 - 1) letters.insert(letters.begin(), static_cast<char>('A' + i % 26));
    std::string lowerName = unicode::lowercased(name);
    std::string kinds;
    // Of the name itself only keywords known to the rules survive, in the rules' order and
    // spelling: index 0 with the keyword AirPods gives "Device A (AirPods)".
    for (const std::string& keyword : keywords) {
        if (lowerName.find(unicode::lowercased(keyword)) == std::string::npos) continue;
        kinds += (kinds.empty() ? "" : " ") + keyword;
    }
    return "Device " + letters + (kinds.empty() ? "" : " (" + kinds + ")");
}

ShownText::ShownText(std::shared_ptr<const Rules> rules, std::vector<std::string> names)
    : rules_(std::move(rules)), names_(std::move(names)) {
    for (size_t i = 0; i < names_.size(); ++i)
        pseudonyms_[names_[i]] = deviceName(static_cast<int64_t>(i), names_[i], rules_->keywords);
    // An alternation of no names would be an empty pattern, which matches everywhere, so the
    // pattern stays unset.
    if (names_.empty()) return;
    std::vector<std::string> longestFirst = names_;
    // An alternation takes the first branch that fits. "AirPods Pro" must therefore stand before
    // "AirPods", or " Pro" would be left in the text.
    std::stable_sort(longestFirst.begin(), longestFirst.end(), [](const std::string& a, const std::string& b) {
        return unicode::codePoints(a).size() > unicode::codePoints(b).size();
    });
    std::string pattern;
    for (const std::string& name : longestFirst)
        pattern += (pattern.empty() ? "" : "|") + naturallanguage::Regex::escapedPattern(name);
    namePattern_ = naturallanguage::Regex::compile(pattern);
}

// Names are replaced first, then the masks run, and the stamp goes on afterwards so that no mask
// can touch it. The result is stored in the entry and returned by later calls.
const std::string& ShownText::operator()(const Entry& entry) const {
    if (entry.shownText) return *entry.shownText;
    std::string text = entry.msg;
    // A plain search for the names is the cheap way to find out whether the pattern has to run.
    if (namePattern_ && std::any_of(names_.begin(), names_.end(), [&](const std::string& name) {
            return text.find(name) != std::string::npos;
        })) {
        std::string replaced;
        size_t from = 0;
        // Copies the text between matches unchanged and puts the pseudonym in place of each match.
        for (const auto& match : namePattern_->allMatches(text)) {
            replaced.append(text, from, match.range.start - from);
            auto pseudonym = pseudonyms_.find(text.substr(match.range.start, match.range.end - match.range.start));
            replaced += pseudonym != pseudonyms_.end() ? pseudonym->second : std::string(match.group(text, 0));
            from = match.range.end;
        }
        replaced.append(text, from);
        text = std::move(replaced);
    }
    for (const Mask& mask : rules_->masks) {
        // A mask is skipped when its quick text is absent, so that text has to occur in whatever
        // the mask is meant to change. It is looked for in the text as the earlier masks left it.
        if (mask.quick && text.find(*mask.quick) == std::string::npos) continue;
        if (mask.shapes && !mask.shapes->contains(entry.shape)) continue;
        text = mask.re->re().replaceAll(text, mask.icuTo);
    }
    if (!entry.ts.empty()) text = "[" + entry.ts + "] " + text;
    entry.shownText = text + entry.continuationText();
    return *entry.shownText;
}

Read read(std::string_view text, const std::shared_ptr<const Rules>& rulesRef) {
    const Rules& rules = *rulesRef;
    // Declared out here because text, and with it all the line views, may point into it until the
    // end.
    std::string normalized;
    if (text.find('\r') != std::string_view::npos) {
        normalized = withLineFeedsOnly(text);
        text = normalized;
    }
    std::vector<std::string_view> lines = lineViews(text);
    Read result;
    result.lines = static_cast<int64_t>(lines.size());
    size_t start = weekStart(lines, rules);
    result.before = static_cast<int64_t>(start);
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::shared_ptr<Entry> current;
    for (size_t i = start; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Counts from 1 over the whole text, so numbers stay right when older lines are skipped.
        int64_t n = static_cast<int64_t>(i) + 1;
        // An empty line isn't counted as dropped and doesn't end the current entry.
        if (line.empty()) continue;
        if (auto stamped = stampMatch(line, rules)) {
            // A new stamp ends the previous entry even if this line is dropped, so that its
            // continuation lines don't end up under an older entry.
            current = nullptr;
            std::string message(line.substr(stamped->second));
            const Shape* shape = nullptr;
            // The first shape that fits wins, so the order in the rules matters; a message without
            // a shape is dropped.
            for (const Shape& candidate : rules.shapes) {
                if (candidate.m.matches(message, message)) {
                    shape = &candidate;
                    break;
                }
            }
            bool keep = shape != nullptr;
            // Each mask works on the result of the one before. A required mask that finds nothing
            // drops the line, since the text it should have replaced wasn't recognised; an
            // optional one leaves the message as it is.
            for (size_t m = 0; keep && m < shape->masks.size(); ++m) {
                const ShapeMask& mask = shape->masks[m];
                if (auto masked = mask.re->re().replaceFirst(message, mask.icuTo)) message = std::move(*masked);
                else keep = !mask.required;
            }
            std::optional<std::vector<std::string>> found;
            if (keep) found = devices(message, *shape, rules);
            if (!found) {
                ++result.dropped;
                continue;
            }
            // The order of first appearance fixes the letters: the first new name becomes Device
            // A.
            for (std::string& name : *found)
                if (seen.insert(name).second) names.push_back(std::move(name));
            auto entry = std::make_shared<Entry>();
            entry->n = n;
            entry->ts = std::move(stamped->first);
            entry->msg = std::move(message);
            entry->shape = shape->id;
            // The list and current share the entry, so continuation lines found later reach the
            // result too.
            result.entries.push_back(entry);
            ++result.kept;
            current = std::move(entry);
            continue;
        }
        bool indented = line.starts_with("  ");
        // Indentation isn't enough: the line must follow a kept entry and match one of the
        // continuation patterns.
        if (indented && current &&
            std::any_of(rules.continuations.begin(), rules.continuations.end(),
                        [&](const PatternRef& pattern) { return pattern->search(line); })) {
            current->cont.push_back(Line{n, std::string(line)});
            ++result.kept;
            continue;
        }
        if (!isBlank(line)) ++result.dropped;
        // An unindented line without a stamp ends the entry. An indented one that was refused
        // doesn't, so the next indented line can still join.
        if (!indented) current = nullptr;
    }
    // Counted before the names are moved away below.
    result.devices = static_cast<int64_t>(names.size());
    result.shown = std::make_shared<const ShownText>(rulesRef, std::move(names));
    return result;
}

}  // namespace quendra::LogCheck

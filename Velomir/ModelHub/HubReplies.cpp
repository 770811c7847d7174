/*
 * Reads what hub replies say in their headers and bodies: the next page of a listing, the wait
 * asked for, and whether a body is markup or text that can be quoted. The body readers decode a
 * bounded head of the bytes into code points, trim or cut there, and encode the result again, so a
 * cut by characters never splits one. The header readers parse by hand and return nothing for text
 * they cannot read. No state outlives a call; a LinkReader serves one field value and keeps its
 * position between its methods.
 */
#include "Velomir/ModelHub/HubReplies.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Network/URLReference.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

namespace velomir {
namespace {

// Decodes UTF-8; invalid sequences become U+FFFD when `replace`, else decoding fails.
std::optional<std::u32string> decodeUTF8(std::span<const uint8_t> bytes, bool replace) {
    std::u32string out;
    size_t i = 0;
    while (i < bytes.size()) {
        uint8_t lead = bytes[i];
        // The high bits of the lead byte give the sequence length: 0xE2 starts three bytes, while
        // a stray continuation byte such as 0x80 gives 0, which marks it invalid.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                        : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F
                                           : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence that runs past the end of the span is invalid, and the loop below then reads
        // none of it.
        bool valid = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length, which refuses overlong
        // forms: 0xC0 0xAF decodes to 0x2F, below the 0x80 that two bytes must reach. Surrogates
        // and values above 0x10FFFF are refused with them.
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            if (!replace) return std::nullopt;
            out.push_back(0xFFFD);
            // Moves on by one byte and not by the claimed length, so a good character right after
            // a broken lead byte is still read. A three-byte sequence cut after two bytes
            // therefore becomes two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

// The reverse of decodeUTF8, with no check of its own: c has to be a valid code point, as
// decodeUTF8 yields. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Wider than isBlank: it takes line breaks and Unicode spaces such as U+00A0 and U+3000, so it
// works on decoded code points and not on bytes.
bool isWhiteSpaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trimmedText(const std::u32string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isWhiteSpaceOrNewline(text[begin])) ++begin;
    while (end > begin && isWhiteSpaceOrNewline(text[end - 1])) --end;
    std::string out;
    for (size_t i = begin; i < end; ++i) appendUTF8(out, text[i]);
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads "Link" field values (RFC 8288): `<target>` and then parameters, each "; name" with an
// optional "= value", the value a token or a quoted string with backslash escapes; links are
// separated by commas outside targets and quotes. A link that does not read this way is skipped.
class LinkReader {
public:
    explicit LinkReader(std::string_view text) : text_(text) {}

    // The target of the next link whose first "rel" lists "next" (any case), or nothing.
    std::optional<std::string> nextTarget() {
        // at_ only moves forward. A link that was read or skipped leaves it on a comma or at the
        // end, and the step below passes over commas and blanks, empty list items included.
        while (at_ < text_.size()) {
            while (at_ < text_.size() && (isBlank(text_[at_]) || text_[at_] == ',')) ++at_;
            if (at_ == text_.size()) break;
            if (text_[at_] != '<') {
                skipLink();
                continue;
            }
            size_t close = text_.find('>', at_ + 1);
            if (close == std::string_view::npos) return std::nullopt;  // the rest is one target
            std::string_view target = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
            // relations() has to run for every target, because it also carries at_ past the
            // parameters. With <a>; rel="prev", <b>; rel="next" the first turn reads "prev" and
            // stops at the comma, and the second returns b.
            if (auto rel = relations(); rel && namesNext(*rel)) return std::string(target);
        }
        return std::nullopt;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && isBlank(text_[at_])) ++at_;
    }

    // Past the next comma outside quotes, or to the end.
    void skipLink() {
        bool quoted = false;
        for (; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            // A backslash escapes only inside quotes; stepping over the character after it keeps
            // an escaped quote from ending the string.
            if (quoted && c == '\\' && at_ + 1 < text_.size()) ++at_;
            else if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) break;
        }
    }

    // Starts with at_ on the opening quote and leaves it just past the closing one, with the
    // escaping backslashes dropped from the value. With no closing quote it returns nothing and
    // at_ is at the end, so nextTarget finds no further link.
    std::optional<std::string> quotedString() {
        std::string value;
        for (++at_; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c == '"') {
                ++at_;
                return value;
            }
            if (c == '\\' && at_ + 1 < text_.size()) c = text_[++at_];
            value.push_back(c);
        }
        return std::nullopt;
    }

    // May return an empty view without moving. The loop in relations() still gets on, since each
    // turn first consumes a semicolon.
    std::string_view bareWord() {
        size_t start = at_;
        while (at_ < text_.size() && !isBlank(text_[at_]) && text_[at_] != ';' &&
               text_[at_] != ',' && text_[at_] != '=')
            ++at_;
        return text_.substr(start, at_ - start);
    }

    // Reads one link's parameters; the value of its first "rel", nothing when it has none or
    // the parameters do not read.
    std::optional<std::string> relations() {
        std::optional<std::string> rel;
        for (;;) {
            skipBlanks();
            // The comma is left in place for nextTarget to pass over.
            if (at_ == text_.size() || text_[at_] == ',') return rel;
            if (text_[at_] != ';') {
                skipLink();
                return std::nullopt;
            }
            ++at_;
            skipBlanks();
            std::string name = foundation::asciiLowercased(std::string(bareWord()));
            skipBlanks();
            std::string value;
            if (at_ < text_.size() && text_[at_] == '=') {
                ++at_;
                skipBlanks();
                if (at_ < text_.size() && text_[at_] == '"') {
                    auto quoted = quotedString();
                    if (!quoted) return std::nullopt;  // an open quote runs to the end
                    value = std::move(*quoted);
                } else {
                    value = bareWord();
                }
            }
            // Only the first "rel" counts. One without a value is kept as an empty string, so it
            // too shuts out a later one.
            if (name == "rel" && !rel) rel = std::move(value);
        }
    }

    // Compares whole words, so "last NEXT" matches and "nextpage" does not. Doubled blanks give
    // empty words, which match nothing.
    static bool namesNext(const std::string& relations) {
        size_t start = 0;
        while (start < relations.size()) {
            size_t end = relations.find_first_of(" \t", start);
            if (end == std::string::npos) end = relations.size();
            if (foundation::asciiLowercased(relations.substr(start, end - start)) == "next") return true;
            start = end + 1;
        }
        return false;
    }

    // A view of the caller's text, which must outlive the reader; the targets handed out are
    // copies. at_ is the next unread position and never passes the end.
    std::string_view text_;
    size_t at_ = 0;
};

std::optional<double> plainSeconds(const std::string& text) {
    std::string_view digits(text);
    // from_chars accepts no leading plus, so it is taken off first. The next check refuses "+-5",
    // which would otherwise be read as a negative number.
    if (digits.starts_with("+")) digits.remove_prefix(1);
    if (digits.empty() || (text.starts_with("+") && digits.starts_with("-"))) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole text: "1.5" is read, while "120s" gives nothing and is left
    // to the date reader.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // from_chars also reads "nan", which no comparison would catch; it and negative values become
    // no wait at all.
    if (std::isnan(value) || value < 0) return 0.0;
    return value;
}

// "EEE, dd MMM yyyy HH:mm:ss GMT", read in the C locale whatever the process locale is. In
// whole seconds: the system clock's nanoseconds end in 2262, a four-digit year does not.
std::optional<std::chrono::sys_seconds> httpDate(const std::string& text) {
    static constexpr std::array<std::string_view, 7> days{"sun", "mon", "tue", "wed",
                                                          "thu", "fri", "sat"};
    static constexpr std::array<std::string_view, 12> months{
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string t = foundation::asciiLowercased(text);
    // The fixed positions used below depend on this check. In "Sun, 06 Nov 1994 08:49:37 GMT", 29
    // characters long, the day is at 5, the month at 8, the year at 12 and the time at 17.
    if (t.size() != 29 || t[3] != ',' || t[4] != ' ' || t[7] != ' ' || t[11] != ' ' ||
        t[16] != ' ' || t[19] != ':' || t[22] != ':' || t[25] != ' ')
        return std::nullopt;
    if (std::find(days.begin(), days.end(), t.substr(0, 3)) == days.end()) return std::nullopt;
    auto month = std::find(months.begin(), months.end(), t.substr(8, 3));
    std::string zone = t.substr(26);
    if (month == months.end() || (zone != "gmt" && zone != "utc")) return std::nullopt;
    auto number = [&](size_t at, size_t length) -> int {
        int value = 0;
        auto [end, error] = std::from_chars(t.data() + at, t.data() + at + length, value);
        // Digits must fill the field; a field that stops early or does not start with a number
        // gives -1.
        return error == std::errc() && end == t.data() + at + length ? value : -1;
    };
    std::tm fields{};
    fields.tm_mday = number(5, 2);
    fields.tm_mon = static_cast<int>(month - months.begin());
    fields.tm_year = number(12, 4) - 1900;
    fields.tm_hour = number(17, 2);
    fields.tm_min = number(20, 2);
    fields.tm_sec = number(23, 2);
    // A field that failed to read is -1 and falls below its lower bound; for the year it has
    // become -1901, and years before 1900 are refused the same way. Second 60 is let through for
    // leap seconds, and timegm carries it into the next minute.
    if (fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_year < 0 || fields.tm_hour < 0 ||
        fields.tm_hour > 23 || fields.tm_min < 0 || fields.tm_min > 59 || fields.tm_sec < 0 ||
        fields.tm_sec > 60)
        return std::nullopt;
    // timegm takes the fields as UTC, where mktime would apply the local time zone.
    return std::chrono::sys_seconds(std::chrono::seconds(timegm(&fields)));
}

}  // namespace

std::optional<NextPageLink> nextPageLink(const network::HTTPResponse& response, const network::URL& page) {
    // A reply may carry its links in several "Link" fields.
    for (const auto& [name, value] : response.headers.all()) {
        // Header names have no fixed case, so they are compared in lower case.
        if (foundation::asciiLowercased(name) != "link") continue;
        // A field without a next link does not end the search. The target is returned as written
        // and also resolved against the page, since it may be relative.
        if (auto target = LinkReader(value).nextTarget())
            return NextPageLink{*target, network::resolveReference(page, *target)};
    }
    return std::nullopt;
}

bool looksLikeHTML(std::span<const uint8_t> body) {
    // The cut at 512 bytes may split a character. Decoding with replacement turns the rest of it
    // into U+FFFD and cannot fail, which is why the result is dereferenced unchecked.
    auto head = body.first(std::min<size_t>(body.size(), 512));
    std::string text = foundation::asciiLowercased(trimmedText(*decodeUTF8(head, true)));
    return text.starts_with("<!doctype html") || text.starts_with("<html") ||
           text.starts_with("<?xml");
}

std::optional<std::string> trimmedLeadingText(std::span<const uint8_t> body, size_t limit) {
    // Decoding is strict here: one invalid sequence within the limit gives nothing, and that
    // includes a character the limit cuts in two.
    auto decoded = decodeUTF8(body.first(std::min(body.size(), limit)), false);
    if (!decoded) return std::nullopt;
    return trimmedText(*decoded);
}

std::string firstBodyLine(std::span<const uint8_t> body) {
    constexpr size_t kShownCharacters = 200;
    auto decoded = *decodeUTF8(body.first(std::min(body.size(), kFirstLineBytes)), true);
    // Blank lines before the text are skipped; the line ends at the next line break.
    const auto isBreak = [](char32_t c) { return c == U'\n' || c == U'\r'; };
    const auto first = std::find_if_not(decoded.begin(), decoded.end(), [&](char32_t c) {
        return isBreak(c) || c == U' ' || c == U'\t';
    });
    // A body of nothing but blanks and line breaks leaves first at the end, so the line and the
    // result are empty.
    std::u32string line(first, std::find_if(first, decoded.end(), isBreak));
    // Noted before the resize, after which the length no longer tells. A line of 250 characters
    // keeps 200 and gains the ellipsis.
    const bool cut = line.size() > kShownCharacters;
    if (cut) line.resize(kShownCharacters);
    // Control characters, tabs included, are replaced so that the quoted line cannot carry
    // terminal sequences into a message.
    for (char32_t& c : line)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = 0xFFFD;
    std::string text = trimmedText(line);
    return cut ? text + "\u2026" : text;
}

std::string leadingCharacters(const std::string& text, size_t count) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    auto decoded = decodeUTF8(bytes, true);
    std::string out;
    for (size_t i = 0; i < decoded->size() && i < count; ++i) appendUTF8(out, (*decoded)[i]);
    return out;
}

std::optional<double> retryAfterSeconds(const network::HTTPResponse& response) {
    auto value = response.headers.value("Retry-After");
    if (!value) return std::nullopt;
    // The header holds either a number of seconds or a date; the date is tried only when the text
    // is no plain number.
    if (auto seconds = plainSeconds(*value)) return seconds;
    auto date = httpDate(*value);
    if (!date) return std::nullopt;
    using Seconds = std::chrono::duration<double>;
    // Both times become seconds in a double before the subtraction, because a far-off year would
    // overflow the clock's nanoseconds.
    Seconds ahead = Seconds(date->time_since_epoch()) -
                    Seconds(std::chrono::system_clock::now().time_since_epoch());
    // A date already past means no wait, not a negative one.
    return std::max(0.0, ahead.count());
}

}  // namespace velomir

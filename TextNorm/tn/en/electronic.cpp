#include "TextNorm/tn/en/electronic.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace textnorm::tn::en::electronic {
namespace {

using Words = std::span<const std::string_view>;

constexpr std::array<std::string_view, 4> PROTOCOL_WORDS = {"http", "https", "www", "ftp"};
constexpr std::array<std::string_view, 10> TLD_WORDS = {"com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io"};
constexpr std::array<std::string_view, 36> COUNTRY_CODES = {
    "de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp", "cn", "ru", "es", "nl", "se", "no", "fi", "dk", "pl",
    "br", "in", "mx", "kr", "ch", "at", "be", "pt", "gr", "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk",
};
// Spoken in upper case, but only where the brand flag is set.
constexpr std::array<std::string_view, 5> BRAND_WORDS = {"virazi", "doro", "zez", "vur", "zerozad"};
// Members that compoundWords may cut a word into. A brand word has to be listed here as well to be
// found inside a longer word.
constexpr std::array<std::string_view, 16> COMPOUND_WORDS = {
    "drive", "sim", "early", "access", "program", "vur", "developer", "zerozad",
    "doro", "cv", "enterprise", "services", "virazi", "zez", "pro", "help",
};
constexpr std::array<std::string_view, 8> FILE_EXTENSIONS = {"html", "htm", "xml", "css", "json", "php", "asp", "sql"};

bool isIn(Words words, std::string_view word) { return std::ranges::find(words, word) != words.end(); }

bool allLetters(std::string_view text) { return !text.empty() && std::ranges::all_of(text, foundation::isAsciiAlpha); }


// "nvidiadeveloper"-style words cut into known compound members, longest member first.
std::optional<std::string> compoundWords(std::string_view word) {
    // The longest match is taken and never reconsidered. "earlyaccess" gives "early access", and
    // "program" is not cut at "pro", which would leave "gram" with no match.
    std::vector<std::string> parts;
    while (!word.empty()) {
        std::size_t length = word.size();
        while (length > 0 && !isIn(COMPOUND_WORDS, word.substr(0, length))) --length;
        // One stretch that matches nothing rejects the whole word, including the parts already
        // found.
        if (length == 0) return std::nullopt;
        const auto part = word.substr(0, length);
        parts.push_back(isIn(BRAND_WORDS, part) ? ascii_uppercased(part) : std::string(part));
        word.remove_prefix(length);
    }
    // A single member is not a compound, so it is left to the later rules of electronicWord.
    if (parts.size() < 2) return std::nullopt;
    return unicode::joined(parts, " ");
}

std::string electronicWord(std::string_view written, bool brand, bool last) {
    const std::string word = foundation::asciiLowercased(written);
    // The last label of a host is never cut, since it is the top-level domain.
    if (brand && !last)
        if (auto parts = compoundWords(word)) return *parts;
    if (word == "jpg") return "jpeg";
    if (isIn(PROTOCOL_WORDS, word)) return ascii_uppercased(word);
    if (brand && isIn(BRAND_WORDS, word)) return ascii_uppercased(word);
    // A code such as "de" is spoken "DE" at the end of a host or wherever brand is set. Elsewhere
    // in a bare domain it stays an ordinary lower-case word.
    if (isIn(COUNTRY_CODES, word)) return brand || last ? ascii_uppercased(word) : word;
    // At the end of a host "com" stays a word, while an unlisted ending is upper-cased only with
    // brand set.
    if (last) return isIn(TLD_WORDS, word) || !brand ? word : ascii_uppercased(word);
    return word;
}

constexpr std::array<std::pair<char, std::string_view>, 5> LABEL_SYMBOLS = {{
    {'&', "ampersand"}, {'+', "plus"}, {'-', "dash"}, {'_', "underscore"}, {'~', "tilde"},
}};

std::string labelWords(std::string_view piece, bool brand, bool last) {
    if (piece.empty()) return {};
    // The last flag only matters for a label made of letters alone. Mixed labels pass false for
    // their letter runs below.
    if (allLetters(piece)) return electronicWord(piece, brand, last);
    std::vector<std::string> items;
    // The loop has no step of its own: a run of letters jumps to its end, and any other character
    // moves on by one.
    for (std::size_t i = 0; i < piece.size();) {
        const char c = piece[i];
        if (foundation::isAsciiAlpha(c)) {
            std::size_t end = i;
            while (end < piece.size() && foundation::isAsciiAlpha(piece[end])) ++end;
            items.push_back(electronicWord(piece.substr(i, end - i), brand, false));
            i = end;
            continue;
        }
        // Digits are spoken singly, so "a-12" becomes "a dash one two".
        if (foundation::isAsciiDigit(c)) items.push_back(spell_digits(piece.substr(i, 1)));
        for (const auto& [symbol, word] : LABEL_SYMBOLS)
            if (c == symbol) items.emplace_back(word);
        ++i;
    }
    return unicode::joined(items, " ");
}

std::string urlPathWords(std::string_view text, bool brand) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Emits the text since the last separator. An empty stretch adds nothing, so "://" is "colon
    // slash slash" with no gaps between.
    auto close = [&](std::size_t end) {
        if (end > start) items.push_back(labelWords(text.substr(start, end - start), brand, false));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view word = c == '.' ? "dot" : c == '/' ? "slash" : c == ':' ? "colon" : "";
        if (word.empty()) continue;
        close(i);
        items.emplace_back(word);
        start = i + 1;
    }
    // The final piece has no separator after it and would be lost without this call.
    close(text.size());
    // An ending counts as a file extension only straight after a spoken "dot": "page.html" becomes
    // "page dot HTML".
    if (items.size() >= 2 && items[items.size() - 2] == "dot" &&
        isIn(FILE_EXTENSIONS, foundation::asciiLowercased(items.back())))
        items.back() = ascii_uppercased(items.back());
    return unicode::joined(items, " ");
}

std::string domainWords(std::string_view text, bool brand) {
    const auto slash = text.find('/');
    // With no slash the position is npos, and substr then takes the whole text as the host.
    const auto host = text.substr(0, slash);
    const auto labels = split_keeping_empty(host, '.');
    std::vector<std::string> words;
    // Only the host knows a last label. The path after the first slash is read by urlPathWords,
    // which never sets that flag.
    for (std::size_t i = 0; i < labels.size(); ++i) words.push_back(labelWords(labels[i], brand, i + 1 == labels.size()));
    auto spoken = unicode::joined(words, " dot ");
    if (slash != std::string_view::npos) spoken += " slash " + urlPathWords(text.substr(slash + 1), brand);
    return spoken;
}

bool looksLikeDomain(std::string_view text) {
    const auto labels = split_keeping_empty(text.substr(0, text.find('/')), '.');
    // Empty labels are kept by the split so that a doubled or leading dot can be refused here.
    if (labels.size() < 2 || std::ranges::any_of(labels, &std::string_view::empty)) return false;
    const auto top = labels.back();
    // The ending must be two to four letters, which keeps decimals such as "3.14" out.
    if (top.size() < 2 || top.size() > 4 || !allLetters(top)) return false;
    // Some label before the ending must hold a letter, so a number with a unit such as "3.km" is
    // no domain.
    return std::any_of(labels.begin(), labels.end() - 1,
                       [](std::string_view label) { return std::ranges::any_of(label, foundation::isAsciiAlpha); });
}

// The text must contain an "@", which parse has checked. Both sides need text and a second "@" is
// refused. A local part "a.b-1" is spoken "a dot b dash one".
std::optional<std::string> emailWords(std::string_view text) {
    const auto at = text.find('@');
    const auto local = text.substr(0, at);
    const auto domain = text.substr(at + 1);
    if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> words;
    for (const auto piece : split_keeping_empty(local, '.')) words.push_back(labelWords(piece, true, false));
    return unicode::joined(words, " dot ") + " at " + domainWords(domain, true);
}

std::optional<std::string> acronymWords(std::string_view text) {
    const auto pieces = split_keeping_empty(text, '/');
    // Each piece must be letters only and not empty, so "1/2" and "a//b" are turned away.
    if (pieces.size() < 2 || !std::ranges::all_of(pieces, allLetters)) return std::nullopt;
    std::vector<std::string> words;
    for (const auto piece : pieces) words.push_back(foundation::asciiLowercased(piece));
    return unicode::joined(words, " slash ");
}

std::optional<std::string> ipWords(std::string_view text) {
    const auto octets = split_keeping_empty(text, '.');
    if (octets.size() != 4) return std::nullopt;
    std::vector<std::string> words;
    for (const auto octet : octets) {
        // Octets are spelled digit by digit: "127" is "one two seven".
        if (octet.size() > 3 || !all_digits(octet)) return std::nullopt;
        words.push_back(spell_digits(octet));
    }
    return unicode::joined(words, " dot ");
}

constexpr std::array<std::pair<std::string_view, bool>, 4> PROTOCOL_PREFIXES = {{
    {"https", true}, {"http", true}, {"ftp", true}, {"file", false},  // upper-cased when spoken
}};

bool holdsWhitespace(std::string_view text) {
    if (std::ranges::any_of(text, foundation::isAsciiSpace)) return true;
    // Code points are only decoded when a byte outside ASCII is present, as the test above already
    // covers plain text.
    const bool ascii = std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && std::ranges::any_of(unicode::codePoints(text), unicode::isWhitespace);
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::string written = unicode::trimmedWhitespace(text);
    const std::string_view s = written;
    // The empty test has to come first, because front and back need at least one character.
    if (s.empty() || !foundation::isAsciiAlphanumeric(s.front())) return std::nullopt;
    // A closing slash is allowed, but a closing dot or other punctuation means that the text is
    // not read.
    if (!foundation::isAsciiAlphanumeric(s.back()) && s.back() != '/') return std::nullopt;
    const bool dot = s.find('.') != std::string_view::npos;
    const bool at = s.find('@') != std::string_view::npos;
    // "and/or" is ordinary prose, so it is kept from being read with a spoken "slash".
    if (s.find('/') != std::string_view::npos && !dot && !at && !foundation::equalsIgnoringAsciiCase(s, "and/or"))
        if (auto acronym = acronymWords(s)) return acronym;
    if (holdsWhitespace(s)) return std::nullopt;
    if (auto ip = ipWords(s)) return ip;
    // An "@" settles the matter: whatever emailWords answers is final, even nothing, and the
    // address forms below are not tried.
    if (at) return emailWords(s);
    const std::string lower = foundation::asciiLowercased(s);
    for (const auto& [prefix, spelled] : PROTOCOL_PREFIXES) {
        // The colon must follow the prefix directly. This also keeps "http" from matching a text
        // that starts with "https:", so the order of the table does not matter.
        if (!lower.starts_with(prefix) || lower.size() <= prefix.size() || lower[prefix.size()] != ':') continue;
        const std::string spoken = spelled ? ascii_uppercased(prefix) : std::string(prefix);
        // The rest starts at the colon, so the separator itself is spoken. It is cut from s and
        // not from the lower-cased copy.
        return spoken + " " + urlPathWords(s.substr(prefix.size()), true);
    }
    // Has to come before the domain test, which such a text can also pass and which would read it
    // with brand off.
    if (lower.starts_with("www.")) return urlPathWords(s, true);
    if (looksLikeDomain(s)) return domainWords(s, false);
    return std::nullopt;
}

}  // namespace textnorm::tn::en::electronic

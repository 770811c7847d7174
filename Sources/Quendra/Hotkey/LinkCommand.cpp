/*
 * Turns the application's own links into commands and holds the rules around them. fromURL()
 * checks the scheme, lets linkParts() split the rest into host and path, and tries each piece with
 * fromRawValue() until one is a command. Comparisons of links and identifiers go through ASCII
 * lowercase, while fromRawValue() itself is exact. Nothing here keeps state.
 */
#include "Sources/Quendra/Hotkey/LinkCommand.hpp"

#include <array>
#include <cmath>
#include <vector>

#include "Platform/Foundation/AsciiText.hpp"

namespace quendra {
namespace {

// In the order of LinkCommand::Kind: rawValue() uses the kind as an index and fromRawValue() turns
// the index back into a kind, so both lists must change together.
constexpr std::array<std::string_view, 6> kRawValues{"start", "stop", "toggle", "listen-on", "listen-off", "privacy"};
constexpr std::array<std::string_view, 4> kSystemSenders{"com.apple.siri", "com.apple.shortcuts",
                                                         "com.apple.workflowkit", "com.apple.assistant"};
constexpr std::string_view kScheme = "quendra";

// Expects a hex digit, which percentDecoded() has checked; any other character would give a
// meaningless number.
int hexValue(char c) {
    if (foundation::isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// "%2F" and the like become their bytes; a "%" without two hex digits stays as it is.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes first, so a "%" among the last two characters is copied and
        // nothing is read past the end.
        if (text[i] == '%' && i + 2 < text.size() && foundation::isAsciiHexDigit(text[i + 1]) &&
            foundation::isAsciiHexDigit(text[i + 2])) {
            // "%73" gives 7 * 16 + 3 = 115, the letter "s". The result is not decoded again:
            // "%2573" becomes "%73".
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view trimmedSlashes(std::string_view text) {
    while (!text.empty() && text.front() == '/') text.remove_prefix(1);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

struct LinkParts {
    std::string host;
    std::vector<std::string> pathComponents;
};

// The host and path of the text after "<scheme>:"; the query and fragment are left out.
LinkParts linkParts(std::string_view rest) {
    LinkParts parts;
    // Cut before decoding, so an encoded "%3F" stays part of the host or path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t end = std::min(rest.find('/'), rest.size());
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);
        // The user part goes before the port is cut, because it may hold a ":" itself.
        // "user@start:99" becomes "start:99" and then "start".
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        authority = authority.substr(0, authority.find(':'));
        parts.host = percentDecoded(authority);
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = std::min(rest.find('/', start), rest.size());
        // Splitting comes before decoding, so an encoded slash does not start a new component.
        // Empty components, as between two slashes, are dropped.
        if (slash > start) parts.pathComponents.push_back(percentDecoded(rest.substr(start, slash - start)));
        // At the last component slash equals the size, so start moves one past it and the loop
        // ends.
        start = slash + 1;
    }
    return parts;
}

// The text with every "quendra:" taken out, whatever its case.
std::string withoutScheme(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // Strictly greater, so that the character after the scheme exists before it is compared
        // with ":".
        if (text.size() - i > kScheme.size() && text[i + kScheme.size()] == ':' &&
            foundation::asciiLowercased(text.substr(i, kScheme.size())) == kScheme) {
            i += kScheme.size() + 1;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

std::string_view LinkCommand::rawValue() const { return kRawValues[static_cast<size_t>(kind)]; }

std::optional<LinkCommand> LinkCommand::fromRawValue(std::string_view text) {
    for (size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == text) return LinkCommand{static_cast<Kind>(i)};
    return std::nullopt;
}

std::optional<std::string> LinkCommand::scheme(std::string_view url) {
    size_t colon = url.find(':');
    // A scheme starts with a letter and goes on with letters, digits, "+", "-" or "."; "1abc:x"
    // and ":x" have none.
    if (colon == std::string_view::npos || colon == 0 || !foundation::isAsciiAlpha(url[0])) return std::nullopt;
    for (char c : url.substr(0, colon))
        if (!foundation::isAsciiAlpha(c) && !foundation::isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    return std::string(url.substr(0, colon));
}

std::optional<LinkCommand> LinkCommand::fromURL(std::string_view url) {
    auto written = scheme(url);
    if (!written || foundation::asciiLowercased(*written) != kScheme) return std::nullopt;
    // scheme() found a ":" right after the written scheme, so skipping one more character stays
    // within the link.
    LinkParts parts = linkParts(url.substr(written->size() + 1));
    std::vector<std::string> candidates{parts.host};
    candidates.insert(candidates.end(), parts.pathComponents.begin(), parts.pathComponents.end());
    // Catches a link whose scheme is doubled: for "quendra:quendra:start" the only path component
    // is "quendra:start", which is no command, but the whole text without the scheme is "start".
    candidates.push_back(withoutScheme(url));
    for (const auto& candidate : candidates) {
        std::string word = foundation::asciiLowercased(trimmedSlashes(candidate));
        if (word.empty() || word == "do") continue;
        if (auto command = fromRawValue(word)) return command;
    }
    return std::nullopt;
}

bool LinkCommand::opensMicrophone() const {
    return kind == Kind::start || kind == Kind::toggle || kind == Kind::listenOn;
}

bool LinkCommand::isFromOtherApp(const std::optional<std::string>& bundleIdentifier, bool isRegular) {
    if (!isRegular || !bundleIdentifier) return false;
    std::string identifier = foundation::asciiLowercased(*bundleIdentifier);
    for (std::string_view sender : kSystemSenders) {
        if (identifier == sender) return false;
        // Identifiers below a system sender count as that sender, but only after a dot:
        // "com.apple.siri.helper" matches and "com.apple.sirix" does not.
        if (identifier.size() > sender.size() && identifier.starts_with(sender) && identifier[sender.size()] == '.')
            return false;
    }
    return true;
}

std::string LinkCommand::startGapLine(std::chrono::system_clock::time_point linkReceivedAt,
                                      std::optional<std::chrono::system_clock::time_point> recordingAt,
                                      std::optional<int64_t> micOpenMs) {
    // Without a recording time the microphone's opening time is left out too, even when it is
    // known.
    if (!recordingAt) return "link: start gap unknown (no audio within 5 s of the link)";
    double seconds = std::chrono::duration<double>(*recordingAt - linkReceivedAt).count();
    // Rounded to the nearest millisecond: 1.0006 s gives 1001ms.
    std::string line = "link: start gap " + std::to_string(std::llround(seconds * 1000)) + "ms (link received to recording";
    if (micOpenMs) line += "; microphone opened in " + std::to_string(*micOpenMs) + "ms";
    return line + ")";
}

}  // namespace quendra

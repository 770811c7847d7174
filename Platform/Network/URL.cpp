/*
 * Splits an address into scheme, host, port, path and query, and offers helpers that work on plain
 * text. URL::parse first checks the characters of the whole text, then cuts pieces off the front
 * of a shrinking view, so its steps depend on their order. Spaces and bytes outside ASCII are
 * refused, so a raw path has to go through percentEncodedPath() before it becomes part of an
 * address.
 */
#include "Platform/Network/URL.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace network {
namespace {

// Characters an address may hold unescaped (RFC 3986 reserved and unreserved, plus "%").
bool isAddressCharacter(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f) return false;
    return std::string_view("\"<>\\^`{|}").find(c) == std::string_view::npos;
}

bool wellFormedEscapes(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isAddressCharacter(text[i])) return false;
        // A "%" needs two hex digits after it, and the length test comes first so that neither is
        // read past the end: "a%4" is refused, "a%41" is taken.
        if (text[i] == '%' &&
            (i + 2 >= text.size() || !foundation::isAsciiHexDigit(text[i + 1]) || !foundation::isAsciiHexDigit(text[i + 2])))
            return false;
    }
    return true;
}

// Length of a leading "scheme:" (the colon excluded), or 0 when the text has none.
size_t schemeLength(std::string_view text) {
    if (text.empty() || !foundation::isAsciiAlpha(text[0])) return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!foundation::isAsciiAlphanumeric(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

}  // namespace

std::optional<URL> URL::parse(const std::string& text) {
    if (text.empty() || !wellFormedEscapes(text)) return std::nullopt;
    URL url;
    url.text_ = text;
    std::string_view rest(text);
    if (size_t n = schemeLength(rest)) {
        url.scheme_ = foundation::asciiLowercased(rest.substr(0, n));
        rest.remove_prefix(n + 1);
    }
    // Cut before the rest is split, so a "/" or "?" inside the fragment isn't taken for a path or
    // query. text_ still holds the fragment.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t end = rest.find_first_of("/?");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            url.hasUserInfo_ = true;
            url.user_ = std::string(authority.substr(0, authority.substr(0, at).find(':')));
            authority.remove_prefix(at + 1);
        }
        std::string_view hostPart = authority;
        std::string_view portPart;
        if (authority.starts_with("[")) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostPart = authority.substr(0, close + 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty() && !after.starts_with(":")) return std::nullopt;
            if (!after.empty()) portPart = after.substr(1);
        } else if (size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
            hostPart = authority.substr(0, colon);
            portPart = authority.substr(colon + 1);
        }
        // More than one colon is allowed only inside brackets: "::1" splits into host ":" and port
        // "1" and is refused here, while "[::1]:80" passes.
        if (hostPart.find(':') != std::string_view::npos && !hostPart.starts_with("["))
            return std::nullopt;
        url.host_ = foundation::asciiLowercased(hostPart);
        if (!portPart.empty()) {
            // At most five digits, so the number always fits an int; 99999 gets this far and fails
            // the range check. A bare "host:" leaves the port unset.
            if (portPart.size() > 5 ||
                !std::all_of(portPart.begin(), portPart.end(), foundation::isAsciiDigit))
                return std::nullopt;
            int port = 0;
            std::from_chars(portPart.data(), portPart.data() + portPart.size(), port);
            if (port > 65535) return std::nullopt;
            url.port_ = port;
        }
    }
    size_t question = rest.find('?');
    url.path_ = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) url.query_ = std::string(rest.substr(question + 1));
    return url;
}

// The digits-and-dots test keeps a name such as "127.example" from passing as a 127.x address. An
// empty host is not loopback.
bool URL::isLoopback() const {
    bool numeric = std::all_of(host_.begin(), host_.end(),
                               [](char c) { return foundation::isAsciiDigit(c) || c == '.'; });
    return host_ == "localhost" || host_ == "[::1]" || (numeric && host_.starts_with("127."));
}

std::string withoutUserInfo(const std::string& text) {
    size_t start = text.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos) end = text.size();
    size_t at = text.rfind('@', end == 0 ? 0 : end - 1);
    if (at == std::string::npos || at < start) return text;
    return text.substr(0, start) + text.substr(at + 1);
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". "?" and "#" are escaped and can't start a
// query or fragment, while "/" stays. "%" is escaped too, so encoding twice turns "%20" into
// "%2520".
std::string percentEncodedPath(const std::string& path) {
    static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/";
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kAllowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace network

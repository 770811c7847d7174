#pragma once
// Character classes and case mapping of ASCII letters and digits, the same under every process
// locale. Keys, header names, URL schemes, file extensions and program tokens are ASCII; the C
// library's <cctype> follows the locale instead (in tr_TR, tolower('I') is not 'i').
#include <string>
#include <string_view>

namespace foundation {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool isAsciiAlpha(char c) { return isAsciiUpper(c) || isAsciiLower(c); }
constexpr bool isAsciiAlphanumeric(char c) { return isAsciiAlpha(c) || isAsciiDigit(c); }
constexpr bool isAsciiHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char asciiLower(char c) { return isAsciiUpper(c) ? char(c - 'A' + 'a') : c; }

// Only A-Z change; every other byte, UTF-8 sequences included, stays as it is.
inline std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLower(c);
    return out;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace foundation

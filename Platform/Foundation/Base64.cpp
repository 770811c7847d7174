/*
 * Converts bytes to Base64 text three at a time and back four characters at a time, each group
 * passing through the low 24 bits of an integer. The decoder gives up at the first breach of the
 * strict form and drops what it had decoded, so a caller never sees partial output.
 */
#include "Platform/Foundation/Base64.hpp"

#include <cstdint>

namespace foundation {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of the alphabet's order, -1 for anything else. That includes "=", which the decoder
// must catch before it calls this.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encoded(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
        // rest of the group.
        uint32_t group = uint32_t(uint8_t(bytes[i])) << 16;
        if (left > 1) group |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (left > 2) group |= uint32_t(uint8_t(bytes[i + 2]));
        // For "f" the group is 0x660000: its sextets 25 and 32 give "Zg", and the two absent bytes
        // give "==".
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? alphabet[group & 63] : '=';
    }
    return out;
}

std::optional<std::string> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // Empty text skips the loop and decodes to an empty string, which is a success and not
    // nullopt.
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // A "=" anywhere else falls through to sextet() and is refused there as -1.
            if (c == '=' && last && j >= 2) {
                ++padding;
                group <<= 6;
                continue;
            }
            const int value = sextet(c);
            // The second condition refuses a character after a "=", as in "Zg=a".
            if (value < 0 || padding > 0) return std::nullopt;
            group = (group << 6) | uint32_t(value);
        }
        // "=" must close the text, and the bits it stands for must be zero.
        if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        // "Zm9=" gives 0x666F40, whose low byte 0x40 is refused; "Zm8=" gives 0x666F00 and passes.
        if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
        out += char((group >> 16) & 0xFF);
        if (padding < 2) out += char((group >> 8) & 0xFF);
        if (padding < 1) out += char(group & 0xFF);
    }
    return out;
}

}  // namespace foundation

/*
 * Draws random UUIDs from the kernel and converts between their 16 bytes and the 36-character
 * text. Parsing and printing place the dashes at the same offsets, so parsed text prints back the
 * same, except in upper case.
 */
#include "Platform/Foundation/UUID.hpp"

#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <sys/random.h>

namespace foundation {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Every id is drawn from the kernel, so no state of ours is copied into a forked child, where
// it would repeat the parent's next ids.
UUID::UUID() {
    size_t filled = 0;
    // getrandom can return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what is already filled.
    while (filled < bytes_.size()) {
        const ssize_t got = ::getrandom(bytes_.data() + filled, bytes_.size() - filled, 0);
        if (got > 0) filled += size_t(got);
        else if (got < 0 && errno != EINTR) throw std::runtime_error("the kernel gave no random bytes for an id");
    }
    // Keeps the low four bits: 0xAB becomes 0x4B.
    bytes_[6] = static_cast<uint8_t>((bytes_[6] & 0x0F) | 0x40);  // version 4
    bytes_[8] = static_cast<uint8_t>((bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t byte = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        // Dashes are skipped above, and the groups between them have even lengths, so a pair
        // starts at 34 at the latest and i + 1 stays in range.
        int high = hexValue(text[i]), low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byte++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static const char* digitsText = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        // Two digits per byte put these dashes at text offsets 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digitsText[bytes_[i] >> 4];
        text += digitsText[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace foundation

#include "Platform/Foundation/UUID.hpp"

#include <mutex>
#include <random>

namespace foundation {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

UUID::UUID() {
    static std::mutex mutex;
    static std::random_device device;
    static std::mt19937_64 generator(
        (static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(device()));
    uint64_t high, low;
    {
        std::lock_guard lock(mutex);
        high = generator();
        low = generator();
    }
    for (int i = 0; i < 8; ++i) {
        bytes_[i] = static_cast<uint8_t>(high >> (56 - 8 * i));
        bytes_[8 + i] = static_cast<uint8_t>(low >> (56 - 8 * i));
    }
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
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digitsText[bytes_[i] >> 4];
        text += digitsText[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace foundation

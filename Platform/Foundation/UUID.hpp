#pragma once
// Random (version 4) UUIDs in the upper-case text form "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class UUID {
public:
    UUID();  // a new random UUID
    explicit UUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}
    // Parses the 36-character form in either case; nothing for any other text.
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;  // upper case
    const std::array<uint8_t, 16>& bytes() const noexcept { return bytes_; }
    bool operator==(const UUID&) const = default;
    auto operator<=>(const UUID&) const = default;

private:
    std::array<uint8_t, 16> bytes_;
};

}  // namespace foundation

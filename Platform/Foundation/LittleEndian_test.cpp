/*
 * Checks the little-endian readers against byte arrays written out by hand, for integers, single
 * floats and a whole buffer of floats.
 */
#include "Platform/Foundation/LittleEndian.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace foundation {
namespace {

TEST(LittleEndian, ReadsIntegersAndFloatsFromAnyByteType) {
    constexpr std::array<std::uint8_t, 8> bytes = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    EXPECT_EQ(littleEndian<std::uint16_t>(bytes.data()), 0x5678u);
    EXPECT_EQ(littleEndian<std::uint32_t>(bytes.data()), 0x12345678u);
    EXPECT_EQ(littleEndian<std::uint64_t>(bytes.data()), 0x9ABCDEF012345678ull);
    // Signed values keep their sign bit from the last byte.
    EXPECT_EQ(littleEndian<std::int32_t>(bytes.data() + 4), static_cast<std::int32_t>(0x9ABCDEF0u));
    EXPECT_EQ(littleEndianInt64(std::span<const std::uint8_t>(bytes)), static_cast<std::int64_t>(0x9ABCDEF012345678ull));
    // Bytes above 0x7F in a signed char buffer are not sign-extended into the value.
    const std::string_view text("\xFF\x80\x00\x00", 4);
    // The bytes FF 80 00 00 give 0xFF + 0x80 * 256 = 0x80FF.
    EXPECT_EQ(littleEndian<std::uint32_t>(text.data()), 0x80FFu);
    const std::array<std::byte, 4> one = {std::byte{0x00}, std::byte{0x00}, std::byte{0x80}, std::byte{0x3F}};
    EXPECT_EQ(littleEndianFloat(one.data()), 1.0f);
    // Inside a static_assert the call must be a constant expression, so this also keeps the reader
    // usable at compile time.
    static_assert(littleEndian<std::uint16_t>("\x01\x02") == 0x0201);
}

TEST(LittleEndian, ReadsABuffersWholeFloatsIgnoringARemainder) {
    // Eleven bytes hold 11 / 4 = 2 floats, with the bits 0x3F800000 (1.0) and 0xC0000000 (-2.0);
    // the last three bytes stay unread.
    const std::array<std::uint8_t, 11> bytes = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(littleEndianFloats(bytes), (std::vector<float>{1.0f, -2.0f}));
    EXPECT_TRUE(littleEndianFloats(std::span<const std::uint8_t>(bytes).first(3)).empty());
}

}  // namespace
}  // namespace foundation

#include "Platform/Unicode/UTF16Offsets.hpp"

#include <gtest/gtest.h>

namespace unicode {
namespace {

TEST(UTF16Offsets, CountsPairsAsTwoAndMapsOffsetsToBytes) {
    const std::string_view text = "aé😀b";  // 1 + 2 + 4 + 1 bytes; 1 + 1 + 2 + 1 units
    EXPECT_EQ(utf16Length(text), 5u);
    EXPECT_EQ(byteOffsetOfUTF16(text, 0), 0u);
    EXPECT_EQ(byteOffsetOfUTF16(text, 2), 3u);
    EXPECT_EQ(byteOffsetOfUTF16(text, 3), 7u);  // inside the pair: after the emoji
    EXPECT_EQ(byteOffsetOfUTF16(text, 4), 7u);
    EXPECT_EQ(byteOffsetOfUTF16(text, 99), text.size());
    EXPECT_EQ(lastUTF16Units(text, 3), "😀b");
    EXPECT_EQ(lastUTF16Units(text, 2), "b");  // half a pair is not taken
    EXPECT_EQ(lastUTF16Units(text, 9), text);
    EXPECT_EQ(utf16Length("\xff"), 1u);
}

}  // namespace
}  // namespace unicode

#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(ByteCountFormatterTest, BinaryStyle) {
    struct Row {
        std::uint64_t bytes;
        const char* text;
    };
    const Row rows[] = {
        {0, "0 bytes"},           {1, "1 byte"},
        {1023, "1023 bytes"},     {1024, "1 KB"},
        {1536, "1.5 KB"},         {1024 * 1024 - 1, "1 MB"},
        {16ull << 30, "16 GB"},   {33'452'281'856ull, "31.2 GB"},
        {3ull << 40, "3 TB"},     {UINT64_MAX, "16 EB"},
    };
    for (const auto& row : rows) EXPECT_EQ(formatByteCountBinary(row.bytes), row.text) << row.bytes;
}

}  // namespace
}  // namespace foundation

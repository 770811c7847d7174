/*
 * Compares both byte count styles with tables of expected texts, chosen around the points where
 * the unit or the number of decimals changes.
 */
#include "Platform/Foundation/ByteCountFormatter.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(ByteCountFormatterTest, BinaryStyle) {
    struct Row {
        std::uint64_t bytes;
        const char* text;
    };
    // One byte short of a megabyte is 1023.999 KB, past the 1023.95 limit, so it moves up a unit.
    // UINT64_MAX rounds to 2^64 as a double, which is exactly 16 EB.
    const Row rows[] = {
        {0, "0 bytes"},           {1, "1 byte"},
        {1023, "1023 bytes"},     {1024, "1 KB"},
        {1536, "1.5 KB"},         {1024 * 1024 - 1, "1 MB"},
        {16ull << 30, "16 GB"},   {33'452'281'856ull, "31.2 GB"},
        {3ull << 40, "3 TB"},     {UINT64_MAX, "16 EB"},
    };
    for (const auto& row : rows) EXPECT_EQ(formatByteCountBinary(row.bytes), row.text) << row.bytes;
}

TEST(ByteCountFormatterTest, DecimalStyle) {
    struct Row {
        std::uint64_t bytes;
        const char* text;
    };
    // 99.949 KB is below 99.95 and keeps its decimal, while 99.96 KB turns to whole units. 999.499
    // KB stays, but 999.5 KB becomes 0.9995 MB and prints as "1 MB".
    const Row rows[] = {
        {0, "0 bytes"},           {1, "1 byte"},          {999, "999 bytes"},
        {1000, "1 KB"},           {1536, "1.5 KB"},       {99'949, "99.9 KB"},
        {99'960, "100 KB"},       {999'499, "999 KB"},    {999'500, "1 MB"},
        {326'000'000, "326 MB"},  {1'400'000'000, "1.4 GB"}, {2'509'472'232, "2.5 GB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& row : rows) EXPECT_EQ(formatByteCountDecimal(row.bytes), row.text) << row.bytes;
}

}  // namespace
}  // namespace foundation

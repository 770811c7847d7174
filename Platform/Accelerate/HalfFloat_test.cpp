#include "Platform/Accelerate/HalfFloat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <limits>
#include <span>
#include <string>
#include <vector>

#if defined(__x86_64__)
// The AVX-512 rounding's source as the test program builds it again over SIMD Everywhere
// (Accelerate/InstructionRegion.hpp), which runs on any processor with AVX2.
namespace accelerate::emulatedroads {
void roundToHalfOnAvx512(float* values, std::size_t count);
}  // namespace accelerate::emulatedroads
#endif

namespace accelerate {
namespace {

std::uint16_t bitsOf(Float16 value) {
    std::uint16_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(HalfFloat, RoundsToNearestEvenLikeThePortableLoop) {
    struct Case {
        float value;
        std::uint16_t bits;
    };
    const std::vector<Case> cases = {
        {1.0f, 0x3c00},         {-2.0f, 0xc000},        {65504.0f, 0x7bff},
        {65520.0f, 0x7c00},     // halfway to the next step past the largest: infinity
        {1.0f + 1.0f / 2048, 0x3c00},  // halfway between 1 and its successor: even
        {1.0f + 3.0f / 2048, 0x3c02},  // halfway, rounds up to even
        {5.960464477539063e-8f, 0x0001},  // the smallest subnormal
        {2.0e-8f, 0x0000},      {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7c00},
    };
    std::vector<float> source;
    for (const auto& c : cases) source.push_back(c.value);
    std::vector<Float16> fast(source.size()), portable(source.size());
    convertFloatToHalf(source, fast);
    detail::floatToHalf(source.data(), portable.data(), source.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(bitsOf(fast[i]), cases[i].bits) << cases[i].value;
        EXPECT_EQ(bitsOf(portable[i]), cases[i].bits) << cases[i].value;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Float16 half;
    convertFloatToHalf({&nan, 1}, {&half, 1});
    EXPECT_TRUE(std::isnan(static_cast<float>(half)));
}

TEST(HalfFloat, EveryHalfWidensExactly) {
    std::vector<Float16> all(65536);
    for (std::uint32_t bits = 0; bits < 65536; ++bits) {
        const auto b = static_cast<std::uint16_t>(bits);
        std::memcpy(&all[bits], &b, sizeof b);
    }
    std::vector<float> fast(all.size()), portable(all.size()), inShortSpans(all.size());
    convertHalfToFloat(all, fast);
    detail::halfToFloat(all.data(), portable.data(), all.size());
    // Again in spans of 1 to 7 values, where every value is in a span's last part of fewer than eight.
    for (std::size_t begin = 0, length = 1; begin < all.size(); begin += length, length = length % 7 + 1) {
        const std::size_t count = std::min(length, all.size() - begin);
        convertHalfToFloat(std::span(all).subspan(begin, count), std::span(inShortSpans).subspan(begin, count));
    }
    std::vector<Float16> back(all.size());
    convertFloatToHalf(fast, back);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (std::isnan(portable[i])) {
            ASSERT_TRUE(std::isnan(fast[i])) << i;
            ASSERT_TRUE(std::isnan(inShortSpans[i])) << i;
            continue;
        }
        ASSERT_EQ(fast[i], portable[i]) << i;
        ASSERT_EQ(bitsOf(inShortSpans[i]), bitsOf(portable[i])) << i;
        ASSERT_EQ(bitsOf(back[i]), i) << i;  // the round trip is exact
    }
    // Only as many as the shorter span holds.
    std::vector<float> two(2, -1.0f);
    convertHalfToFloat(std::span(all).first(1), two);
    EXPECT_EQ(two[1], -1.0f);
}

// A way of rounding in place: roundToHalfPrecision (the widest the processor has), or its
// AVX-512 rounding, on the processor or built again over SIMD Everywhere's portable intrinsics.
struct Rounding {
    std::string name;
    void (*round)(std::span<float> values);
};

std::vector<Rounding> roundingsToTest() {
    std::vector<Rounding> roundings{{"roundToHalfPrecision", [](std::span<float> v) { roundToHalfPrecision(v); }}};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f"))
        roundings.push_back({"avx512", [](std::span<float> v) { roads::roundToHalfOnAvx512(v.data(), v.size()); }});
    else
        std::printf("[ skipped  ] the avx512 rounding: this processor has no AVX-512 F (it runs emulated)\n");
    if (__builtin_cpu_supports("avx2"))
        roundings.push_back({"emulated avx512", [](std::span<float> v) { emulatedroads::roundToHalfOnAvx512(v.data(), v.size()); }});
#endif
    return roundings;
}

TEST(HalfFloat, RoundingInPlaceMatchesTheScalarConversionBitForBit) {
    // Every exponent, each with the fractions where rounding turns: the dropped 13 bits at 0,
    // just above 0, just under, at and just over half, and all ones, under a kept fraction
    // ending in 0 and in 1 and one of all ones (whose carry moves into the exponent); both signs.
    // So ties to even, the largest half float and the tie above it that overflows, the smallest
    // normal one and the subnormals below it, zeros, infinities and NaN payloads all come by.
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent)
        for (std::uint32_t kept : {0x000u, 0x001u, 0x2aau, 0x3feu, 0x3ffu})
            for (std::uint32_t dropped : {0x0000u, 0x0001u, 0x0fffu, 0x1000u, 0x1001u, 0x1fffu})
                for (std::uint32_t sign : {0u, 0x80000000u}) patterns.push_back(sign | exponent << 23 | kept << 13 | dropped);
    // And a spread of arbitrary patterns.
    for (std::uint32_t bits = 12345; patterns.size() < 200000; bits = bits * 1664525u + 1013904223u)
        patterns.push_back(bits);
    // Rounded as one span, and again in spans of 1 to 17 values, where every value is in a span's
    // last part of fewer than eight (or sixteen), by every rounding.
    for (const Rounding& rounding : roundingsToTest())
        for (const bool inShortSpans : {false, true}) {
            SCOPED_TRACE(rounding.name);
            std::vector<float> values(patterns.size());
            std::memcpy(values.data(), patterns.data(), patterns.size() * sizeof(float));
            if (!inShortSpans) rounding.round(values);
            for (std::size_t begin = 0, length = 1; inShortSpans && begin < values.size(); begin += length, length = length % 17 + 1)
                rounding.round(std::span(values).subspan(begin, std::min(length, values.size() - begin)));
            for (std::size_t i = 0; i < values.size(); ++i) {
                float original;
                std::memcpy(&original, &patterns[i], sizeof original);
                const std::uint32_t expected =
                    std::isnan(original) ? patterns[i] : bitsOf(static_cast<float>(static_cast<Float16>(original)));
                ASSERT_EQ(bitsOf(values[i]), expected)
                    << std::hex << "from 0x" << patterns[i] << " at " << std::dec << i << (inShortSpans ? " in a short span" : "");
            }
        }
}

TEST(HalfFloat, RoundingInPlaceMatchesTheConversionsAndWritesOnlyWhatChanges) {
    // 21 values (two blocks of eight and a tail): unrounded, rounded, NaN and infinity mixed.
    std::vector<float> values;
    for (int i = 0; i < 21; ++i) values.push_back(i % 3 == 0 ? 1.0f + float(i) / 4096 : float(i) * 0.25f);
    // A NaN whose payload half precision cannot hold, in a block whose other values change.
    constexpr std::uint32_t kNaNBits = 0x7fc01234;
    std::memcpy(&values[5], &kNaNBits, sizeof kNaNBits);
    values[13] = -std::numeric_limits<float>::infinity();
    std::vector<float> expected = values;
    for (auto& v : expected) v = static_cast<float>(static_cast<Float16>(v));
    roundToHalfPrecision(values);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i == 5) EXPECT_EQ(bitsOf(values[i]), kNaNBits);
        else EXPECT_EQ(values[i], expected[i]) << i;
    }

    // Values rounded already, on a page that may only be read: nothing is stored.
    const std::size_t page = 4096, count = page / sizeof(float);
    void* mapped = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* stored = static_cast<float*>(mapped);
    for (std::size_t i = 0; i < count; ++i) stored[i] = static_cast<float>(static_cast<Float16>(float(i) * 0.37f));
    stored[7] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_EQ(::mprotect(mapped, page, PROT_READ), 0);
    roundToHalfPrecision({stored, count});
    roundToHalfPrecision({stored + 3, 6});  // a block's last values alone
    EXPECT_EQ(stored[count - 1], static_cast<float>(static_cast<Float16>(float(count - 1) * 0.37f)));
    ::munmap(mapped, page);
}

}  // namespace
}  // namespace accelerate

/*
 * Pins the exact Chinese wording of number normalization. One table runs whole texts through
 * normalize, where the patterns compete for the same digits. A second test calls the readers
 * directly, to reach zero, signs and the smallest 64-bit value without a pattern in between.
 */
#include "Velomir/TTS/Mandarin/MandarinNumberNormalizer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace velomir {
namespace {

TEST(MandarinNumberNormalizerTest, DatesTimesMoneyAndNumbersBecomeChineseWords) {
    // Several rows hold the patterns apart: 2024/5/6 has to come out as a date although 3/4 is a
    // fraction, and 12.5% as a percentage although 3.14 is a plain decimal. Twenty nines alone do
    // not fit 64 bits and stay as they are, but with ¥ and .5 they are read digit by digit.
    // Full-width digits are read in a year, while １２ alone is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"2024年5月6日", "二零二四年五月六日"},  {"2024年5月6号", "二零二四年五月六日"},
        {"2024-05-06", "二零二四年五月六日"},    {"2024/5/6", "二零二四年五月六日"},
        {"2024年5月", "二零二四年五月"},         {"2024年", "二零二四年"},
        {"10:05", "十点五分"},                   {"08:30:00", "八点三十分零秒"},
        {"¥12.50", "十二点五元"},                {"￥12.5", "十二点五元"},
        {"$3", "三美元"},                        {"€0.99", "零点九九欧元"},
        {"£100", "一百英镑"},                    {"50%", "百分之五十"},
        {"12.5%", "百分之十二点五"},             {"3/4", "四分之三"},
        {"3.14", "三点一四"},                    {"3.0", "三"},
        {"12.000", "十二"},                      {"3.05", "三点零五"},
        {"10", "十"},                            {"15", "十五"},
        {"110", "一百一十"},                     {"1005", "一千零五"},
        {"1050", "一千零五十"},                  {"1010", "一千零一十"},
        {"10015", "一万零一十五"},               {"100000", "十万"},
        {"20100", "二万零一百"},                 {"100000001", "一亿零一"},
        {"1000000000001", "一兆零一"},           {"10000000000000000", "一零零零零零零零零零零零零零零零零"},
        {"99999999999999999999", "99999999999999999999"},
        {"¥99999999999999999999.5", "九九九九九九九九九九九九九九九九九九九九点五元"},
        {"２０２４年", "二零二四年"},            {"１２", "１２"},
        {"今天很好", "今天很好"},                {"三个人", "三个人"},
        {"我有2个", "我有二个"},
    };
    for (const auto& [text, spoken] : cases) EXPECT_EQ(MandarinNumberNormalizer::normalize(text), spoken) << text;
}

TEST(MandarinNumberNormalizerTest, TheReadersStandAlone) {
    EXPECT_EQ(MandarinNumberNormalizer::readInteger(0), "零");
    EXPECT_EQ(MandarinNumberNormalizer::readInteger(-15), "负十五");
    // The magnitude, 9223372036854775808, is one more than the largest signed 64-bit value, so
    // negating the input in that type would overflow. Being past 10^16, it is read digit by digit.
    EXPECT_EQ(MandarinNumberNormalizer::readInteger(std::numeric_limits<std::int64_t>::min()),
              "负九二二三三七二零三六八五四七七五八零八");
    // The flag separates 15 at the start of a number (十五) from 15 after a higher group, as in
    // 10015 → 一万零一十五.
    EXPECT_EQ(MandarinNumberNormalizer::readGroup(15, true), "十五");
    EXPECT_EQ(MandarinNumberNormalizer::readGroup(15, false), "一十五");
    EXPECT_EQ(MandarinNumberNormalizer::readDigits("-1.5x"), "负一点五");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerOrKeep("05"), "五");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerOrKeep("00"), "零");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerOrKeep("+7"), "七");
    EXPECT_EQ(MandarinNumberNormalizer::readIntegerOrKeep("7a"), "7a");
    EXPECT_EQ(MandarinNumberNormalizer::readDecimal("12"), "十二");
}

}  // namespace
}  // namespace velomir

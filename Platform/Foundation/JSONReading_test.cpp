#include "Platform/Foundation/JSONReading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace foundation {
namespace {

nlohmann::json member(const std::string& value) { return nlohmann::json::parse("{\"v\":" + value + "}"); }

TEST(JSONReading, DatesOutsideTheStoredRangeAreRefused) {
    struct Row {
        const char* stored;
        std::optional<double> seconds;  // none: refused
    } rows[] = {
        {"0", 0.0},
        {"815835720.25", 815835720.25},
        {"-978307200", -978307200.0},  // 1970
        {"-3187296000", kEarliestStoredDate},
        {"6279811200", kLatestStoredDate},
        {"-3187296000.5", std::nullopt},
        {"6279811200.001", std::nullopt},
        {"9300000000", std::nullopt},  // past what a Date holds
        {"-9300000000", std::nullopt},
        {"1e308", std::nullopt},
        {"-1.7976931348623157e308", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"\"2026-11-08T13:02:00Z\"", std::nullopt},
    };
    for (const auto& row : rows) {
        auto object = member(row.stored);
        if (row.seconds)
            EXPECT_EQ(timeIntervalSinceReferenceDate(jsonread::date(object, "v")), *row.seconds) << row.stored;
        else
            EXPECT_THROW(jsonread::date(object, "v"), JSONReadError) << row.stored;
    }
}

TEST(JSONReading, IntegersPastInt64AreRefusedNotWrapped) {
    EXPECT_EQ(jsonread::integer(member("9223372036854775807"), "v"), INT64_MAX);
    EXPECT_EQ(jsonread::integer(member("-9223372036854775808"), "v"), INT64_MIN);
    EXPECT_EQ(jsonread::integer(member("4096.0"), "v"), 4096);
    for (const char* stored : {"9223372036854775808", "18446744073709551615", "1e19", "0.5"})
        EXPECT_THROW(jsonread::integer(member(stored), "v"), JSONReadError) << stored;
}

}  // namespace
}  // namespace foundation

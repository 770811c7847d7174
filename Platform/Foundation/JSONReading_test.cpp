/*
 * Checks that dates inside the clock's range survive the round trip and that those outside it
 * throw.
 */
#include "Platform/Foundation/JSONReading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace foundation {
namespace {

TEST(JSONReadingTest, DatesBeyondTheClocksRangeAreNoDates) {
    // Exact equality is fair here: .125 is 1/8, which binary holds exactly.
    for (const char* text : {"0", "787654321.125", "-978307200", "8000000000", "-8000000000"}) {
        auto object = nlohmann::json::parse(std::string(R"({"when": )") + text + "}");
        double seconds = object["when"].get<double>();
        EXPECT_EQ(timeIntervalSinceReferenceDate(jsonread::date(object, "when")), seconds) << text;
    }
    // -9500000000 fails on the seconds since 2001 alone; counted from 1970 it would be -8521692800
    // and fit.
    for (const char* text : {"6553650000000", "8500000000", "-9500000000", "1e300", "-1e300"}) {
        auto object = nlohmann::json::parse(std::string(R"({"when": )") + text + "}");
        EXPECT_THROW(jsonread::date(object, "when"), JSONReadError) << text;
    }
}

}  // namespace
}  // namespace foundation

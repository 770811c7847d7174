/*
 * Checks the measure pass on whole spoken quantities and unit_symbol on single names. The first
 * table covers the branches of parse and the texts it must refuse, and the second test covers
 * names as they stand after "per", "square" or "cubic".
 */
#include "TextNorm/itn/en/measure.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenMeasurePass, WritesQuantitiesWithUnitSymbols) {
    // The refusals have different causes: "kilometers" has no number before it, "five" has no
    // unit, "lots of" is no number, and "fortnight" is in neither unit table. "five minutes" is
    // refused although "five meters per minute" is accepted, because "minutes" is known only as a
    // name standing alone.
    expectAnswers(measure::parse, {
        {"five kilometers", "5 km"},
        {"one kilometer", "1 km"},
        {"Five Kilometers", "5 km"},
        {"two point five kilograms", "2.5 kg"},
        {"point five liters", ".5 l"},
        {"minus five degrees celsius", "-5 °C"},
        {"seventy two degrees fahrenheit", "72 °F"},
        {"sixty miles per hour", "60 mph"},
        {"minus five miles per hour", "-5 mph"},
        {"five per square foot", "5 /ft²"},
        {"five kilometers per hour", "5 km/h"},
        {"five meters per second", "5 m/s"},
        {"five meters per minute", "5 m/min"},
        {"five square meters", "5 m²"},
        {"five square feet", "5 sq ft"},
        {"five square miles", "5 sq mi"},
        {"five cubic meters", "5 m³"},
        {"five cubic deci meters", "5 dm³"},
        {"five per square meter", "5 /m²"},
        {"five per cubic meter", "5 /m³"},
        {"five kilograms force per square centimeter", "5 kgf/cm²"},
        {"five kilo watt hours", "5 kWh"},
        {"five watt hours", "5 Wh"},
        {"five megawatts", "5 MW"},
        {"two gigawatts", "2 GW"},
        {"five percent", "5 %"},
        {"ten c c", "10 cc"},
        {"three CC per second", "3 cc/s"},
        {"three micrometers", "3 μm"},
        {"five square things", none},
        {"five minutes", none},
        {"five", none},
        {"kilometers", none},
        {"five meters per fortnight", none},
        {"lots of meters", none},
    });
}

TEST(SpokenMeasurePass, NamesUnitsStandingAlone) {
    // The blanks around the name are trimmed before the comparison.
    EXPECT_EQ(unit_symbol(" meter "), "m");
    EXPECT_EQ(unit_symbol("hour"), "h");
    EXPECT_EQ(unit_symbol("minutes"), "min");
    // This spelling is listed only among the names standing alone, so the lookup has to go on to
    // the second table.
    EXPECT_EQ(unit_symbol("litres"), "l");
    EXPECT_EQ(unit_symbol("parsecs"), std::nullopt);
}

}  // namespace
}  // namespace textnorm::itn::en

/*
 * Checks the measure pass with two tables: one asks unit_follows_number whether a key can be a
 * unit at the end of a text, the other sends whole texts through parse. In the second table a row
 * pairs the written quantity with its full spoken form, or with none where the pass must give no
 * answer. The refused rows fix the limits of the pass, so a change that starts to read one of them
 * changes its contract.
 */
#include "TextNorm/tn/en/measure.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <string>
#include <vector>

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(UnitFollowsNumber, NeedsASpaceBeforeOneLetter) {
    struct Case {
        std::string text, key;
        bool follows;
    };
    // The space rule is for one letter, not one character: "5%" passes, while "5°C" fails for the
    // key "C", which follows the degree sign, and passes for "°C". "5 kg" must not match "g", or
    // kilograms could be taken for grams.
    const std::vector<Case> cases = {
        {"5km", "km", true}, {"5 km", "km", true}, {"km", "km", true}, {"5xkm", "km", false},
        {"5m", "m", false},  {"5 m", "m", true},   {"5%", "%", true},  {"5 C", "C", true},
        {"5C", "C", false},  {"5°C", "C", false},  {"5°C", "°C", true}, {"5 kg", "g", false},
    };
    for (const auto& c : cases) EXPECT_EQ(measure::unit_follows_number(c.text, c.key), c.follows) << c.text << " / " << c.key;
}

TEST(MeasurePass, ReadsQuantitiesWithUnits) {
    // Zero and "1.0" take the plural, a whole one or minus one the singular. "1995 s" is seconds
    // but "1990 s" is refused, as it could be a decade. The row of nines has an integer part
    // beyond signed 64 bits.
    expectAnswers(measure::parse, {
        {"5 km", "five kilometers"},
        {"5km", "five kilometers"},
        {"  5 km \u00A0", "five kilometers"},
        {"1 km", "one kilometer"},
        {"1,000 km", "one thousand kilometers"},
        {"105 kg", "one hundred and five kilograms"},
        {"5 m", "five meters"},
        {"5 mm", "five millimeters"},
        {"5 min", "five minutes"},
        {"5 km/h", "five kilometers per hour"},
        {"50%", "fifty percent"},
        {"1 psi", "one p s i"},
        {"5 sq ft", "five square feet"},
        {"5 million sq ft", "five million square feet"},
        {"5 Million km", "five million kilometers"},
        {"2.5 kg", "two point five kilograms"},
        {"1.0 kg", "one point zero kilograms"},
        {".5 kg", "zero point five kilograms"},
        {"-1 kg", "minus one kilogram"},
        {"0 kg", "zero kilograms"},
        {"- 5 km", "minus five kilometers"},
        {"-3 °C", "minus three degrees Celsius"},
        {"5°C", "five degrees Celsius"},
        {"5 C", "five degrees Celsius"},
        {"12 m³", "twelve cubic meters"},
        {"1995 s", "one thousand nine hundred and ninety five seconds"},
        {"10x12 m²", "ten by twelve square meters"},
        {"10X12 m2", "ten by twelve square meters"},
        {"1.5-inch", "one point five inch"},
        {"1.5-Inch", "one point five Inch"},
        {"2.5X", "two point five x"},
        {"5 kg/m", "five kilograms per meter"},
        {"60 mi/gal", "sixty miles per gallon"},
        {"100/km", "one hundred per kilometer"},
        {"5m", none},
        {"5C", none},
        {"sq ft", none},
        {"1.2.3 kg", none},
        {"5. kg", none},
        {"1990s", none},
        {"1990 s", none},
        {"1995s", none},
        {"1.5 million km", none},
        {"10 x 12 m²", none},
        {"12 m²", none},
        {"x12 m²", none},
        {"5-inch", none},
        {"10-km", none},
        {"1.5-in5", none},
        {"5 kg/ms", none},
        {"/km", none},
        {"5 parsecs", none},
        {"99999999999999999999.5 kg", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en

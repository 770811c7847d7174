/*
 * Turns a spoken number with a unit into digits and a symbol. parse lower-cases and trims the
 * text, tries the phrases with "per" from the most special to the most general, and hands the text
 * to number_with_unit when none of them gives an answer. Both routes take the unit off the end,
 * look its symbol up in two constant tables, and read what is left with spokenQuantity. A unit or
 * number that cannot be read yields no answer rather than a partly written one.
 */
#include "TextNorm/itn/en/measure.hpp"

#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/decimal.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>

namespace textnorm::itn::en {
namespace {

// One spoken name and the symbol written for it. Several names may share a symbol, so a symbol
// does not lead back to one name.
struct MeasureUnit {
    std::string_view key;  // with one leading space: keys are matched as the end of the text
    std::string_view symbol;
};

// First match wins: a longer name comes before the names that end it.
constexpr std::array<MeasureUnit, 91> MEASURE_UNITS = {{
    {" kilo watt hours", "kWh"},     {" giga watt hours", "gWh"},       {" mega watt hours", "MWh"},
    {" watt hours", "Wh"},           {" kilograms force", "kgf"},       {" astronomical units", "au"},
    {" miles per hour", "mph"},      {" kilometers per hour", "km/h"},  {" square kilometers", "km²"},
    {" square kilometer", "km²"},    {" square meters", "m²"},          {" square meter", "m²"},
    {" square feet", "sq ft"},       {" square foot", "sq ft"},         {" square miles", "sq mi"},
    {" square mile", "sq mi"},       {" cubic meters", "m³"},           {" cubic meter", "m³"},
    {" cubic deci meters", "dm³"},   {" cubic decimeters", "dm³"},      {" peta bytes", "pb"},
    {" petabytes", "pb"},            {" giga bytes", "gb"},             {" gigabytes", "gb"},
    {" mega bytes", "mb"},           {" megabytes", "mb"},              {" kilo bytes", "kb"},
    {" kilobytes", "kb"},            {" kilobits", "kb"},               {" bytes", "b"},
    {" megawatts", "MW"},            {" megawatt", "MW"},               {" kilowatts", "kW"},
    {" kilowatt", "kW"},             {" gigawatts", "GW"},              {" watts", "W"},
    {" watt", "W"},                  {" horsepower", "hp"},             {" gigabits per second", "gbps"},
    {" gigabit per second", "gbps"}, {" megabits per second", "mbps"},  {" megabit per second", "mbps"},
    {" degrees celsius", "°C"},      {" degree celsius", "°C"},         {" degrees fahrenheit", "°F"},
    {" degree fahrenheit", "°F"},    {" kelvin", "K"},                  {" megahertz", "mhz"},
    {" kilohertz", "khz"},           {" hertz", "hz"},                  {" milli volt", "mv"},
    {" millivolts", "mv"},           {" volts", "v"},                   {" volt", "v"},
    {" mega siemens", "ms"},         {" micrometers", "μm"},            {" micrometer", "μm"},
    {" nanometers", "nm"},           {" nanometer", "nm"},              {" millimeters", "mm"},
    {" millimeter", "mm"},           {" centimeters", "cm"},            {" centimeter", "cm"},
    {" kilometers", "km"},           {" kilometer", "km"},              {" meters", "m"},
    {" meter", "m"},                 {" feet", "ft"},                   {" foot", "ft"},
    {" miles", "mi"},                {" mile", "mi"},                   {" ounces", "oz"},
    {" ounce", "oz"},                {" kilograms", "kg"},              {" kilogram", "kg"},
    {" grams", "g"},                 {" gram", "g"},                    {" kilo liters", "kl"},
    {" milliliters", "ml"},          {" milliliter", "ml"},             {" liters", "l"},
    {" liter", "l"},                 {" c c", "cc"}, {" cc", "cc"},                    {" hectares", "ha"},
    {" hectare", "ha"},              {" hours", "h"},                   {" hour", "h"},
    {" lumens", "lm"},               {" lumen", "lm"},                  {" percent", "%"},
}};

// Unit names that only stand alone (after "per", "square" or "cubic").
constexpr std::array<MeasureUnit, 40> ALONE_UNITS = {{
    {"foot", "ft"},          {"feet", "ft"},          {"mile", "mi"},          {"miles", "mi"},
    {"hour", "h"},           {"hours", "h"},          {"gram", "g"},           {"grams", "g"},
    {"meter", "m"},          {"meters", "m"},         {"liter", "l"},          {"liters", "l"},
    {"litre", "l"},          {"litres", "l"},         {"second", "s"},         {"seconds", "s"},
    {"minute", "min"},       {"minutes", "min"},      {"hectare", "ha"},       {"hectares", "ha"},
    {"kilogram", "kg"},      {"kilograms", "kg"},     {"kilometer", "km"},     {"kilometers", "km"},
    {"decimeter", "dm"},     {"decimeters", "dm"},    {"deci meter", "dm"},    {"deci meters", "dm"},
    {"nanometer", "nm"},     {"nanometers", "nm"},    {"centimeter", "cm"},    {"centimeters", "cm"},
    {"millimeter", "mm"},    {"millimeters", "mm"},   {"micrometer", "μm"},    {"micrometers", "μm"},
    {"milliliter", "ml"},    {"milliliters", "ml"},
}};

// The leading space belongs to the suffix: cutting it off by its size leaves "sixty" with no blank
// behind it, and the text must hold something before the unit.
constexpr std::string_view MILES_PER_HOUR = " miles per hour";
constexpr std::string_view KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER = " kilograms force per square centimeter";

// A number text as the decimal pass reads it when it holds "point", else as a plain cardinal.
std::optional<std::string> spokenQuantity(std::string_view text) {
    // The search for " point " needs a word on both sides, so a number that begins with "point",
    // as in "point five", has its own test. Trimming first keeps blanks around the number from
    // hiding that start.
    const std::string trimmed = trimmedText(text);
    if (trimmed.find(" point ") != std::string::npos || (trimmed.size() >= 6 && trimmed.starts_with("point ")))
        return decimal::parse(trimmed);
    const auto value = words_to_number(trimmed);
    if (!value) return std::nullopt;
    return decimalText(*value);
}

// The text before and after the first occurrence of a separator, when there is one.
std::optional<std::pair<std::string_view, std::string_view>> splitAtFirst(std::string_view text, std::string_view separator) {
    // The separators passed in carry their own blanks, so only whole words split the text. Both
    // halves are views into the text and must not outlive it.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

// A bare number before a unit phrase ("five" of "five per square meter"), then `unit`.
std::optional<std::string> quantityThen(std::string_view numberText, std::string_view unit) {
    // The unit text is appended as it is, so the caller supplies any blank before the symbol.
    const auto value = spokenQuantity(numberText);
    if (!value) return std::nullopt;
    return *value + std::string(unit);
}

// "five per square foot" splits into "five" and "foot" and gives "5 /ft²". The power is put
// straight on the symbol here, without the "sq ft" form that poweredUnit writes. The part before
// the separator must be a bare number, as it goes to quantityThen.
std::optional<std::string> perPowerOfUnit(std::string_view text, std::string_view separator, std::string_view power) {
    const auto parts = splitAtFirst(text, separator);
    if (!parts) return std::nullopt;
    const auto unit = unit_symbol(parts->second);
    if (!unit) return std::nullopt;
    return quantityThen(parts->first, " /" + *unit + std::string(power));
}

// The left side needs a number and a unit, the right side a unit alone: "three cc per second"
// gives the pair "3" and "cc", then "s", and is written "3 cc/s". Only the right side can use
// names from ALONE_UNITS, such as "second" and "minute".
std::optional<std::string> unitPerUnit(std::string_view text) {
    const auto parts = splitAtFirst(text, " per ");
    if (!parts) return std::nullopt;
    const auto quantity = number_with_unit(parts->first);
    const auto perUnit = unit_symbol(parts->second);
    if (!quantity || !perUnit) return std::nullopt;
    return quantity->first + " " + quantity->second + "/" + *perUnit;
}

// "square meters" after a number: "m²", with the customary "sq ft" and "sq mi".
std::optional<std::string> poweredUnit(std::string_view unitName, std::string_view power) {
    const auto unit = unit_symbol(unitName);
    if (!unit) return std::nullopt;
    // The test is on the symbol, so "foot" and "feet" are both covered. Only the square has these
    // forms; a cubic foot stays "ft³".
    if (power == "²" && *unit == "ft") return "sq ft";
    if (power == "²" && *unit == "mi") return "sq mi";
    return *unit + std::string(power);
}

}  // namespace

// Compares the whole trimmed text with each name, where number_with_unit looks only at the end.
// MEASURE_UNITS is searched first, then ALONE_UNITS for names that may not follow a number
// directly.
std::optional<std::string> unit_symbol(std::string_view text) {
    const std::string unit = trimmedText(text);
    for (const MeasureUnit& entry : MEASURE_UNITS) {
        // Drops the key's leading space, which the trimmed text cannot have.
        const std::string_view key = entry.key.substr(1);
        if (unit == key || unit == withoutRepeatedSuffix(key, "s")) return std::string(entry.symbol);
    }
    for (const MeasureUnit& entry : ALONE_UNITS)
        if (unit == entry.key) return std::string(entry.symbol);
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> number_with_unit(std::string_view text) {
    // The sign is taken off before the number is read and put back in front of the digits at the
    // end: "minus five degrees celsius" is read as "five" and returned as "-5" with "°C".
    const bool negative = text.size() >= 6 && text.starts_with("minus ");
    const std::string_view rest = negative ? text.substr(6) : text;

    std::string_view numberText;
    std::optional<std::string> unit;
    // The order of the branches decides the reading. Once " square " or " cubic " is found, the
    // table below is not tried, so an unknown name after it, as in "five square things", ends with
    // no answer.
    if (rest.size() >= MILES_PER_HOUR.size() && rest.ends_with(MILES_PER_HOUR)) {
        numberText = rest.substr(0, rest.size() - MILES_PER_HOUR.size());
        unit = "mph";
    } else if (const auto square = splitAtFirst(rest, " square ")) {
        numberText = square->first;
        unit = poweredUnit(square->second, "²");
    } else if (const auto cubic = splitAtFirst(rest, " cubic ")) {
        numberText = cubic->first;
        unit = poweredUnit(cubic->second, "³");
    } else {
        // The space in each key keeps the match on whole words: "two gigawatts" does not end in "
        // watts". The break keeps the first match, so "five kilo watt hours" becomes kWh with
        // "five" left over; taking " hours" first would leave "five kilo watt" as the number.
        for (const MeasureUnit& entry : MEASURE_UNITS) {
            if (!rest.ends_with(entry.key)) continue;
            numberText = rest.substr(0, rest.size() - entry.key.size());
            unit = std::string(entry.symbol);
            break;
        }
    }
    if (!unit) return std::nullopt;
    const auto value = spokenQuantity(numberText);
    if (!value) return std::nullopt;
    return std::pair{(negative ? "-" : "") + *value, *unit};
}

namespace measure {

std::optional<std::string> parse(std::string_view text) {
    const std::string spoken = trimmedText(unicode::lowercased(text));
    // The views cut from here on point into spoken, which therefore has to live until the answer
    // is built.
    const std::string_view t = spoken;

    // Special phrases come first because the later tests would also match them. "five kilograms
    // force per square centimeter" holds " per square ", but that branch would take "five
    // kilograms force" for the number.
    std::optional<std::string> answer;
    if (t.size() >= MILES_PER_HOUR.size() && t.ends_with(MILES_PER_HOUR))
        answer = quantityThen(t.substr(0, t.size() - MILES_PER_HOUR.size()), " mph");
    else if (t.size() >= KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER.size() && t.ends_with(KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER))
        answer = quantityThen(t.substr(0, t.size() - KILOGRAMS_FORCE_PER_SQUARE_CENTIMETER.size()), " kgf/cm²");
    else if (t.find(" per square ") != std::string_view::npos)
        answer = perPowerOfUnit(t, " per square ", "²");
    else if (t.find(" per cubic ") != std::string_view::npos)
        answer = perPowerOfUnit(t, " per cubic ", "³");
    else if (t.find(" per ") != std::string_view::npos)
        answer = unitPerUnit(t);
    // An empty answer is not final. For "one gigabit per second" unitPerUnit fails, as "gigabit"
    // alone is in no table, and number_with_unit then matches the full " gigabit per second" and
    // gives "1 gbps".
    if (answer) return answer;

    const auto quantity = number_with_unit(t);
    if (!quantity) return std::nullopt;
    return quantity->first + " " + quantity->second;
}

}  // namespace measure
}  // namespace textnorm::itn::en

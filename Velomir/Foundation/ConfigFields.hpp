#pragma once
// The two texts every engine configuration writes: the one-line description of its fields for a
// log line ("chunkLen=6, fifoLen=40, silenceThreshold=0.2, debugMode=false"), numbers in the C
// locale whatever the process locale, and the message of a field out of its range ("chunkLen
// must be at least 1, got 0"), which the engine's own error carries.
#include "Velomir/Foundation/RawValues.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomir {

class ConfigFields {
public:
    ConfigFields& add(std::string_view name, std::int64_t value);
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, std::int64_t>)
    ConfigFields& add(std::string_view name, Integer value) {
        return add(name, static_cast<std::int64_t>(value));
    }
    ConfigFields& add(std::string_view name, double value);
    ConfigFields& add(std::string_view name, float value);
    ConfigFields& add(std::string_view name, bool value);
    ConfigFields& add(std::string_view name, std::string_view value);
    ConfigFields& add(std::string_view name, const char* value) { return add(name, std::string_view(value)); }
    // An absent value reads "none".
    template <typename Value>
    ConfigFields& add(std::string_view name, const std::optional<Value>& value) {
        if (value) return add(name, *value);
        return add(name, std::string_view("none"));
    }

    // A case of an enumeration with raw values reads its raw value.
    template <HasRawValueTable Enum>
    ConfigFields& add(std::string_view name, Enum value) {
        return add(name, rawValue(value));
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// "<field> must be <rule>, got <value>".
std::string fieldOutOfRange(std::string_view field, std::string_view rule, std::int64_t value);
std::string fieldOutOfRange(std::string_view field, std::string_view rule, int value);
std::string fieldOutOfRange(std::string_view field, std::string_view rule, double value);
std::string fieldOutOfRange(std::string_view field, std::string_view rule, std::string_view value);
// "<field> must be at least <lowest>, got <value>" when value is below lowest; nothing otherwise.
std::optional<std::string> belowLowest(std::string_view field, std::int64_t value, std::int64_t lowest);
// "<field> must be from <lowest> to <highest>, got <value>" when value lies outside them or is
// not a number; nothing otherwise. A float is written as the float it is ("1.1", not its double).
std::optional<std::string> outsideRange(std::string_view field, double value, std::int64_t lowest, std::int64_t highest);
std::optional<std::string> outsideRange(std::string_view field, float value, std::int64_t lowest, std::int64_t highest);

// "<field> must be one of <raw values>, got <number>" when value is none of its enumeration's
// cases (a number cast to it); nothing otherwise.
template <HasRawValueTable Enum>
std::optional<std::string> unknownCase(std::string_view field, Enum value) {
    if (!rawValue(value).empty()) return std::nullopt;
    std::string rule = "one of";
    for (const auto known : allCases<Enum>()) rule += (rule.size() == 6 ? " " : ", ") + std::string(rawValue(known));
    return fieldOutOfRange(field, rule, static_cast<std::int64_t>(value));
}

}  // namespace velomir

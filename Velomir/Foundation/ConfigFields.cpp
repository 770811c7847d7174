/*
 * Builds the configuration log line and the range messages by turning each value into text first
 * and joining strings last, so the layout of either text is written in one place.
 */
#include "Velomir/Foundation/ConfigFields.hpp"

#include "Velomir/Foundation/NumberDescription.hpp"

namespace velomir {

ConfigFields& ConfigFields::add(std::string_view name, std::string_view value) {
    // The separator goes before a field, not after it, so the line never ends in a comma.
    if (!text_.empty()) text_ += ", ";
    text_.append(name).append("=").append(value);
    return *this;
}

// Integers skip floating point, so large ones keep their last digit.
ConfigFields& ConfigFields::add(std::string_view name, std::int64_t value) { return add(name, std::to_string(value)); }
ConfigFields& ConfigFields::add(std::string_view name, double value) { return add(name, numberDescription(value)); }
ConfigFields& ConfigFields::add(std::string_view name, float value) { return add(name, numberDescription(value)); }
ConfigFields& ConfigFields::add(std::string_view name, bool value) {
    return add(name, std::string_view(value ? "true" : "false"));
}

std::string fieldOutOfRange(std::string_view field, std::string_view rule, std::string_view value) {
    return std::string(field) + " must be " + std::string(rule) + ", got " + std::string(value);
}

std::string fieldOutOfRange(std::string_view field, std::string_view rule, std::int64_t value) {
    return fieldOutOfRange(field, rule, std::string_view(std::to_string(value)));
}

// The bound is inclusive: with a lowest of 1, the value 1 passes and 0 gives the message.
std::optional<std::string> belowLowest(std::string_view field, std::int64_t value, std::int64_t lowest) {
    if (value >= lowest) return std::nullopt;
    return fieldOutOfRange(field, "at least " + std::to_string(lowest), value);
}

namespace {

// The bounds are converted to the value's own type, so a float is compared as a float; whole
// bounds beyond 2^24 may round there.
template <typename Number>
std::optional<std::string> numberOutsideRange(std::string_view field, Number value, std::int64_t lowest,
                                              std::int64_t highest) {
    if (value >= Number(lowest) && value <= Number(highest)) return std::nullopt;  // NaN fails both
    // The text is made while the type is still known: passed on as a number, a float would be
    // promoted to double and 1.1f would lose its short form.
    return fieldOutOfRange(field, "from " + std::to_string(lowest) + " to " + std::to_string(highest),
                           std::string_view(numberDescription(value)));
}

}  // namespace

std::optional<std::string> outsideRange(std::string_view field, double value, std::int64_t lowest, std::int64_t highest) {
    return numberOutsideRange(field, value, lowest, highest);
}

std::optional<std::string> outsideRange(std::string_view field, float value, std::int64_t lowest, std::int64_t highest) {
    return numberOutsideRange(field, value, lowest, highest);
}

// Without this overload a plain int would be ambiguous, since its conversions to std::int64_t and
// to double rank equally.
std::string fieldOutOfRange(std::string_view field, std::string_view rule, int value) {
    return fieldOutOfRange(field, rule, std::int64_t(value));
}

std::string fieldOutOfRange(std::string_view field, std::string_view rule, double value) {
    return fieldOutOfRange(field, rule, std::string_view(numberDescription(value)));
}

}  // namespace velomir

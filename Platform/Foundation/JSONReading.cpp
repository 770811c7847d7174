/*
 * Reads typed members out of parsed JSON objects and turns each mismatch into a JSONReadError that
 * names the key. All lookups go through member(), which treats a null like a missing member;
 * required() turns that nothing into an error, while the optional reads pass it on. The as...
 * helpers then check the type, so a required and an optional read of one type accept the same
 * values.
 */
#include "Platform/Foundation/JSONReading.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace foundation::jsonread {
namespace {

using nlohmann::json;

const json* member(const json& object, const char* key) {
    // Checked for optional reads as well: a record that is not an object is an error, not a record
    // without members.
    requireObject(object);
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const json& required(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) throw JSONReadError(std::string("missing \"") + key + "\"");
    return *value;
}

[[noreturn]] void wrongType(const char* key, const char* type) {
    throw JSONReadError(std::string("\"") + key + "\" is not " + type);
}

std::string asString(const json& value, const char* key) {
    if (!value.is_string()) wrongType(key, "a text");
    return value.get<std::string>();
}

bool asBoolean(const json& value, const char* key) {
    if (!value.is_boolean()) wrongType(key, "a Boolean");
    return value.get<bool>();
}

int64_t asInteger(const json& value, const char* key) {
    if (value.is_number_integer()) return value.get<int64_t>();
    // A whole number written as a float still counts, so 3.0 reads as 3 while 3.5 throws. The
    // bound lies just under 2^63, about 9.223e18, which keeps the cast from overflowing.
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
    }
    wrongType(key, "an integer");
}

}  // namespace

void requireObject(const json& object) {
    if (!object.is_object()) throw JSONReadError("a record is not a JSON object");
}

std::string string(const json& object, const char* key) { return asString(required(object, key), key); }
bool boolean(const json& object, const char* key) { return asBoolean(required(object, key), key); }
int64_t integer(const json& object, const char* key) { return asInteger(required(object, key), key); }

double number(const json& object, const char* key) {
    const json& value = required(object, key);
    // Integers pass too and are converted to double.
    if (!value.is_number()) wrongType(key, "a number");
    return value.get<double>();
}

UUID uuid(const json& object, const char* key) {
    // Two ways to fail: a member that is no text throws in string(), and a text that does not
    // parse throws below.
    auto id = UUID::fromString(string(object, key));
    if (!id) wrongType(key, "a UUID");
    return *id;
}

Date date(const json& object, const char* key) {
    double seconds = number(object, key);
    // The clock counts nanoseconds in 64 bits, about 292 years either side of 1970, and the
    // date is converted from and back to seconds since 2001: a number that overflows either
    // (or is not finite) is no date.
    static const double limit =
        std::chrono::duration<double>(Date::duration::max()).count() - 1;
    // Both the seconds since 2001 and the same moment since 1970 must fit. 8500000000 is below the
    // limit of about 9223372036 by itself, but adding 978307200 gives 9478307200, which is not.
    // Written as a negated "less than", the test also refuses NaN, for which each comparison is
    // false.
    if (!(std::fabs(seconds) < limit && std::fabs(seconds + kReferenceDateUnixSeconds) < limit))
        wrongType(key, "a date");
    return dateFromTimeIntervalSinceReferenceDate(seconds);
}

// The reference points into the caller's object and lasts only as long as that does.
const json& array(const json& object, const char* key) {
    const json& value = required(object, key);
    if (!value.is_array()) wrongType(key, "a list");
    return value;
}

const json& object(const json& record, const char* key) {
    const json& value = required(record, key);
    if (!value.is_object()) wrongType(key, "a record");
    return value;
}

// Null stands for a missing or null member; otherwise the pointer reaches into the caller's
// record.
const json* optionalObject(const json& record, const char* key) {
    const json* value = member(record, key);
    if (value && !value->is_object()) wrongType(key, "a record");
    return value;
}

std::optional<std::string> optionalString(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? std::optional(asString(*value, key)) : std::nullopt;
}

std::optional<bool> optionalBoolean(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? std::optional(asBoolean(*value, key)) : std::nullopt;
}

std::optional<int64_t> optionalInteger(const json& object, const char* key) {
    const json* value = member(object, key);
    return value ? std::optional(asInteger(*value, key)) : std::nullopt;
}

std::optional<UUID> optionalUUID(const json& object, const char* key) {
    // Only absence gives nothing; a member that is there goes through the strict read, so a
    // malformed UUID throws.
    if (!member(object, key)) return std::nullopt;
    return uuid(object, key);
}

}  // namespace foundation::jsonread

#pragma once
// Strict member reads for decoding records from parsed JSON (nlohmann). A required member that
// is missing, null or of the wrong type throws JSONReadError; an optional one that is missing
// or null gives nothing (and throws when present with the wrong type).
// The reads take nlohmann-json's types, so no library exports them: they are hidden, and every
// target that uses them links its own copy (FoundationJSONReading).
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace foundation {

class JSONReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#pragma GCC visibility push(hidden)
namespace jsonread {

void requireObject(const nlohmann::json& object);
std::string string(const nlohmann::json& object, const char* key);
bool boolean(const nlohmann::json& object, const char* key);
int64_t integer(const nlohmann::json& object, const char* key);
double number(const nlohmann::json& object, const char* key);
UUID uuid(const nlohmann::json& object, const char* key);
// Seconds since 2001-01-01 00:00:00 UTC, within kEarliestStoredDate ... kLatestStoredDate.
Date date(const nlohmann::json& object, const char* key);
// A nested list or record, for the caller to decode further.
const nlohmann::json& array(const nlohmann::json& object, const char* key);
const nlohmann::json& object(const nlohmann::json& object, const char* key);

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key);
std::optional<bool> optionalBoolean(const nlohmann::json& object, const char* key);
std::optional<int64_t> optionalInteger(const nlohmann::json& object, const char* key);
std::optional<UUID> optionalUUID(const nlohmann::json& object, const char* key);
// The nested record, or nothing when the member is missing or null.
const nlohmann::json* optionalObject(const nlohmann::json& object, const char* key);

}  // namespace jsonread
#pragma GCC visibility pop
}  // namespace foundation

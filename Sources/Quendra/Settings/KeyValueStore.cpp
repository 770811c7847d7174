/*
 * Turns the value a store holds under a key into typed answers, and supplies two stores, one over
 * a map in memory and one over the user defaults. The typed reads go through object, so both
 * stores give the same answer for the same value. The strict reads reject a value of another type,
 * while convertedBool also takes numbers and texts.
 */
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {
namespace {

// " -07x" reads as true, since the blank, sign and zero are passed over and 7 decides; "0.5" reads
// as false, since the point decides.
bool textReadsAsTrue(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    while (at < text.size() && text[at] == '0') ++at;
    // Empty text, a lone sign and plain zeros all end here, before text[at] could be read past the
    // last character.
    if (at == text.size()) return false;
    char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

std::optional<std::string> KeyValueStore::string(const std::string& key) const {
    auto value = object(key);
    if (value && value->holds<std::string>()) return *value->get<std::string>();
    return std::nullopt;
}

std::optional<bool> KeyValueStore::boolValue(const std::string& key) const {
    auto value = object(key);
    if (value && value->holds<bool>()) return *value->get<bool>();
    return std::nullopt;
}

std::optional<int64_t> KeyValueStore::integer(const std::string& key) const {
    auto value = object(key);
    if (value && value->holds<int64_t>()) return *value->get<int64_t>();
    return std::nullopt;
}

bool KeyValueStore::convertedBool(const std::string& key) const {
    auto value = object(key);
    if (!value) return false;
    if (auto b = value->get<bool>()) return *b;
    if (auto i = value->get<int64_t>()) return *i != 0;
    if (auto d = value->get<double>()) return *d != 0;
    if (auto s = value->get<std::string>()) return textReadsAsTrue(*s);
    return false;
}

std::optional<DefaultsValue> MemoryStore::object(const std::string& key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void MemoryStore::set(std::optional<DefaultsValue> value, const std::string& key) {
    if (value)
        values[key] = std::move(*value);
    else
        values.erase(key);
}

UserDefaultsStore& UserDefaultsStore::standard() {
    // Built on the first call and shared by later ones.
    static UserDefaultsStore store(foundation::UserDefaults::standard());
    return store;
}

std::optional<DefaultsValue> UserDefaultsStore::object(const std::string& key) const {
    return defaults_.object(key);
}

void UserDefaultsStore::set(std::optional<DefaultsValue> value, const std::string& key) {
    if (value)
        defaults_.set(key, std::move(*value));
    else
        defaults_.remove(key);
}

}  // namespace quendra

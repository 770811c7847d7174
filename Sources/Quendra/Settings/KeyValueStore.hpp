#pragma once
// The key-value store that the settings' start-up decisions run on: the user defaults in a real
// run, a MemoryStore in tests and self-tests. Setting nothing removes the key.
#include "Platform/Foundation/UserDefaults.hpp"

#include <map>
#include <optional>
#include <string>

namespace quendra {

using foundation::DefaultsValue;

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual std::optional<DefaultsValue> object(const std::string& key) const = 0;
    virtual void set(std::optional<DefaultsValue> value, const std::string& key) = 0;

    // Typed reads: the value when the key holds exactly that type, else nothing.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    // The user defaults' Bool read: numbers are true when not zero, texts when they begin
    // (after blanks, a sign and zeros) with Y, y, T, t or a digit 1 to 9; anything else false.
    bool convertedBool(const std::string& key) const;
    bool contains(const std::string& key) const { return object(key).has_value(); }
};

class MemoryStore final : public KeyValueStore {
public:
    std::map<std::string, DefaultsValue> values;

    std::optional<DefaultsValue> object(const std::string& key) const override;
    void set(std::optional<DefaultsValue> value, const std::string& key) override;
};

// The user defaults seen through the store interface.
class UserDefaultsStore final : public KeyValueStore {
public:
    explicit UserDefaultsStore(foundation::UserDefaults& defaults) : defaults_(defaults) {}
    // The standard user defaults.
    static UserDefaultsStore& standard();

    std::optional<DefaultsValue> object(const std::string& key) const override;
    void set(std::optional<DefaultsValue> value, const std::string& key) override;

private:
    foundation::UserDefaults& defaults_;
};

}  // namespace quendra

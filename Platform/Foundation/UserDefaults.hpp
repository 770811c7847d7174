#pragma once
// The user defaults: a persistent typed key-value store kept in one JSON file
// ($XDG_CONFIG_HOME/Quendra/defaults.json), rewritten atomically after every change. Bool,
// integer, double, text, list, dictionary and data values stay distinct through a round trip.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace foundation {

struct DefaultsValue;
using DefaultsList = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;
using DefaultsData = std::vector<uint8_t>;

struct DefaultsValue {
    using Storage = std::variant<bool, int64_t, double, std::string, DefaultsList,
                                 DefaultsDictionary, DefaultsData>;
    Storage storage;

    DefaultsValue() : storage(false) {}
    DefaultsValue(bool v) : storage(v) {}
    DefaultsValue(int v) : storage(int64_t{v}) {}
    DefaultsValue(int64_t v) : storage(v) {}
    DefaultsValue(double v) : storage(v) {}
    DefaultsValue(const char* v) : storage(std::string(v)) {}
    DefaultsValue(std::string v) : storage(std::move(v)) {}
    DefaultsValue(DefaultsList v) : storage(std::move(v)) {}
    DefaultsValue(DefaultsDictionary v) : storage(std::move(v)) {}
    DefaultsValue(DefaultsData v) : storage(std::move(v)) {}

    template <class T> bool holds() const { return std::holds_alternative<T>(storage); }
    template <class T> const T* get() const { return std::get_if<T>(&storage); }
    bool operator==(const DefaultsValue&) const = default;
};

class UserDefaults {
public:
    // A store kept in `file`; a missing file is an empty store. An unreadable file is kept
    // aside as `<file>.unreadable` before the first write replaces it.
    explicit UserDefaults(std::filesystem::path file);
    // The process-wide store at the standard location.
    static UserDefaults& standard();

    std::optional<DefaultsValue> object(const std::string& key) const;
    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);
    std::vector<std::string> keys() const;

    // Typed reads: the value when the key holds that type, otherwise nothing.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<DefaultsList> list(const std::string& key) const;
    std::optional<DefaultsDictionary> dictionary(const std::string& key) const;
    std::optional<DefaultsData> data(const std::string& key) const;

    const std::filesystem::path& file() const noexcept { return file_; }

private:
    void save();  // under mutex_
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue> values_;
    bool keepAsideBeforeSave_ = false;
};

}  // namespace foundation

#pragma once
// The user defaults: a persistent typed key-value store kept in one JSON file
// ($XDG_CONFIG_HOME/Quendra/defaults.json), rewritten atomically after every change. Bool,
// integer, double, text, list, dictionary and data values stay distinct through a round trip.
// Several processes may share the file: each save takes the file's lock and writes only this
// process's changes (keys set or removed since the load or the last save) into what is on disk
// at that moment, so the last writer of each key wins and no other key is lost. A store does not
// pick up other processes' changes after it is made.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
    // The most arrays and objects one may nest in another in the file, the file's own top-level
    // object included. A deeper file is read as unreadable; a deeper value is refused by `set`.
    static constexpr int maximumNesting = 256;

    // Where every store reports trouble with its file (a copy kept aside, a save that failed):
    // one readable line each. The system log until the application connects its own log;
    // nullptr puts the system log back. Called without any store's lock held.
    using ProblemReporter = std::function<void(const std::string& message)>;
    static void setProblemReporter(ProblemReporter reporter);

    // A store kept in `file`; a missing file is an empty store, and so is a file that cannot be
    // read or decoded (reported; before a save replaces it, one that does not decode is copied
    // aside as "<file>.unreadable", one no read can take, such as a pipe, a folder, a device, a
    // file past the bound or one this user may not read, is moved there untouched).
    explicit UserDefaults(std::filesystem::path file);
    // The process-wide store at the standard location.
    static UserDefaults& standard();

    std::optional<DefaultsValue> object(const std::string& key) const;
    // Throws std::invalid_argument for a value nested deeper than the file may hold.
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

    // At quit: when the last save failed, its changes are saved once more; when that fails too,
    // what this process holds is written beside the file as "<file>.unsaved-<seconds>.json" (a
    // settings file of its own, readable by the user alone) and the report names it. Nothing
    // while saves are held or when no change waits.
    void saveBeforeQuit();

    // While one is alive, changes stay in this process's memory (readers see them) and nothing
    // is written; the first save after it writes them together with its own change. For the
    // start-up decisions of a run that must leave the settings file alone unless it changes a
    // setting itself.
    class SavesHeld {
    public:
        explicit SavesHeld(UserDefaults& defaults);
        ~SavesHeld();
        SavesHeld(const SavesHeld&) = delete;
        SavesHeld& operator=(const SavesHeld&) = delete;

    private:
        UserDefaults& defaults_;
    };

    // The file's text and back. `decode` gives nothing for text that is no settings file, with
    // the reason in `problem`; values it cannot represent (null, bad data, a number no double
    // holds) are left out, the numbers named in `problem` (empty when none was).
    static std::optional<std::map<std::string, DefaultsValue>> decode(std::string_view text,
                                                                      std::string& problem);
    static std::string encode(const std::map<std::string, DefaultsValue>& values);

private:
    // Writes this process's changes into the file as it is on disk now, under the file's lock;
    // under mutex_. Returns the problems to report once the lock is released.
    std::vector<std::string> save();
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::map<std::string, DefaultsValue> values_;
    std::set<std::string> changed_;  // set or removed since the last load or successful save
    int holds_ = 0;
    bool failing_ = false;  // the last save failed; reported once per run of failures
};

}  // namespace foundation

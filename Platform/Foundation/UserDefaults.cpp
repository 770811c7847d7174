#include "Platform/Foundation/UserDefaults.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/SystemLog.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace foundation {
namespace {

using nlohmann::json;

// Data is kept as {"$data": "<base64>"}; a dictionary key that begins with "$" is written with
// one more "$" in front, so no dictionary can be read back as data.
constexpr const char* kDataKey = "$data";
const char* kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const DefaultsData& data) {
    std::string text;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t n = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        text += kBase64[(n >> 18) & 63];
        text += kBase64[(n >> 12) & 63];
        text += kBase64[(n >> 6) & 63];
        text += kBase64[n & 63];
    }
    if (i < data.size()) {
        uint32_t n = uint32_t(data[i]) << 16;
        if (i + 1 < data.size()) n |= uint32_t(data[i + 1]) << 8;
        text += kBase64[(n >> 18) & 63];
        text += kBase64[(n >> 12) & 63];
        text += i + 1 < data.size() ? kBase64[(n >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<DefaultsData> base64Decode(const std::string& text) {
    DefaultsData data;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const char* at = std::char_traits<char>::find(kBase64, 64, c);
        if (!at) return std::nullopt;
        buffer = (buffer << 6) | static_cast<uint32_t>(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            data.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return data;
}

json toJSON(const DefaultsValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, DefaultsList>) {
                json array = json::array();
                for (const auto& item : v) array.push_back(toJSON(item));
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
                json object = json::object();
                for (const auto& [key, item] : v)
                    object[key.starts_with("$") ? "$" + key : key] = toJSON(item);
                return object;
            } else if constexpr (std::is_same_v<T, DefaultsData>) {
                return json{{kDataKey, base64Encode(v)}};
            } else {
                return json(v);
            }
        },
        value.storage);
}

// The recursion is bounded: the parser refuses files nested deeper than maximumNesting.
std::optional<DefaultsValue> fromJSON(const json& node) {
    switch (node.type()) {
    case json::value_t::boolean: return DefaultsValue(node.get<bool>());
    case json::value_t::number_integer: return DefaultsValue(node.get<int64_t>());
    case json::value_t::number_unsigned: {
        // Beyond int64_t a hand-written count keeps its size as a double rather than wrapping.
        auto number = node.get<uint64_t>();
        if (number <= uint64_t(std::numeric_limits<int64_t>::max())) return DefaultsValue(int64_t(number));
        return DefaultsValue(double(number));
    }
    case json::value_t::number_float: return DefaultsValue(node.get<double>());
    case json::value_t::string: return DefaultsValue(node.get<std::string>());
    case json::value_t::array: {
        DefaultsList list;
        for (const auto& item : node)
            if (auto value = fromJSON(item)) list.push_back(std::move(*value));
        return DefaultsValue(std::move(list));
    }
    case json::value_t::object: {
        if (node.size() == 1 && node.contains(kDataKey) && node[kDataKey].is_string()) {
            if (auto data = base64Decode(node[kDataKey].get<std::string>()))
                return DefaultsValue(std::move(*data));
            return std::nullopt;
        }
        DefaultsDictionary dictionary;
        for (const auto& [key, item] : node.items())
            if (auto value = fromJSON(item))
                dictionary[key.starts_with("$") ? key.substr(1) : key] = std::move(*value);
        return DefaultsValue(std::move(dictionary));
    }
    default: return std::nullopt;
    }
}

// How deep `value` nests in the file (a list or dictionary is one level more than its deepest
// item, data one level); the walk stops once it is past `limit`, so it stays bounded however
// deep the value is.
int nesting(const DefaultsValue& value, int limit) {
    if (limit < 0) return 0;
    int deepest = 0;
    if (const auto* list = value.get<DefaultsList>()) {
        for (const auto& item : *list) deepest = std::max(deepest, nesting(item, limit - 1));
    } else if (const auto* dictionary = value.get<DefaultsDictionary>()) {
        for (const auto& [key, item] : *dictionary) deepest = std::max(deepest, nesting(item, limit - 1));
    } else if (!value.holds<DefaultsData>()) {
        return 0;
    }
    return 1 + deepest;
}

struct NestedTooDeep {};

// Finds where a parse stops: the position just past the token it stopped at, and the token.
struct ParseStop : nlohmann::json_sax<json> {
    size_t position = 0;
    std::string token;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& last, const nlohmann::detail::exception&) override {
        position = at;
        token = last;
        return false;
    }
};

// A number no double holds (1e400) stops the parser, which would make the whole file unreadable:
// it becomes null instead, so only the value holding it is left out. Gives the text with up to
// 64 such numbers replaced (padded with blanks, so every later position stays where it was; no
// such number is shorter than "null") and adds them to `numbers`.
std::string withOverflowingNumbersAsNull(std::string text, std::vector<std::string>& numbers) {
    for (size_t replaced = 0; replaced < 64; ++replaced) {
        ParseStop stop;
        if (json::sax_parse(text, &stop)) break;
        const bool number = stop.token.size() >= 4 &&
                            stop.token.find_first_not_of("+-.0123456789eE") == std::string::npos;
        const size_t start = number ? text.rfind(stop.token, stop.position) : std::string::npos;
        if (start == std::string::npos) break;
        numbers.push_back(stop.token);
        text.replace(start, stop.token.size(), "null" + std::string(stop.token.size() - 4, ' '));
    }
    return text;
}

// What a read of the file found.
struct FileRead {
    enum class State { missing, decoded, undecodable, unreadable } state = State::missing;
    std::map<std::string, DefaultsValue> values;
    std::string problem;
    int error = 0;  // the errno of an unreadable file's read
};

FileRead readDefaultsFile(const std::filesystem::path& file) {
    FileRead read;
    std::string text;
    try {
        text = readFileText(file);
    } catch (const Error& error) {
        const Error& cause = error.underlying() ? *error.underlying() : error;
        const int code = cause.domain() == kPOSIXErrorDomain ? int(cause.code()) : 0;
        if (code != ENOENT && code != ENOTDIR) {
            read.state = FileRead::State::unreadable;
            read.problem = error.what();
            read.error = code;
        }
        return read;
    }
    if (auto values = UserDefaults::decode(text, read.problem)) {
        read.state = FileRead::State::decoded;
        read.values = std::move(*values);
    } else {
        read.state = FileRead::State::undecodable;
    }
    return read;
}

std::mutex reporterMutex;
UserDefaults::ProblemReporter& installedReporter() {
    static UserDefaults::ProblemReporter reporter;
    return reporter;
}

void report(const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    UserDefaults::ProblemReporter reporter;
    {
        std::lock_guard lock(reporterMutex);
        reporter = installedReporter();
    }
    for (const auto& message : problems) {
        if (reporter) {
            reporter(message);
            continue;
        }
        auto sink = SystemLog::sink();
        if (sink->isEnabled("Platform", "UserDefaults", SystemLogType::error))
            sink->write("Platform", "UserDefaults", SystemLogType::error, message);
    }
}

constexpr const char* kChangesWait = "; the changes wait in memory for the next save";

}  // namespace

std::optional<std::map<std::string, DefaultsValue>> UserDefaults::decode(std::string_view text,
                                                                         std::string& problem) {
    json root;
    std::vector<std::string> overflowing;
    // The parser itself does not recurse, but every walk of its result does: refuse the
    // nesting before it is built.
    auto bounded = [](int depth, json::parse_event_t event, json&) {
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= maximumNesting)
            throw NestedTooDeep{};
        return true;
    };
    try {
        try {
            root = json::parse(text, bounded);
        } catch (const json::out_of_range&) {
            root = json::parse(withOverflowingNumbersAsNull(std::string(text), overflowing), bounded);
        }
    } catch (const NestedTooDeep&) {
        problem = "nested deeper than " + std::to_string(maximumNesting) + " levels";
        return std::nullopt;
    } catch (const json::parse_error& error) {
        // The position only: the parser's own message quotes the file's text.
        problem = "not valid JSON (at byte " + std::to_string(error.byte) + ")";
        return std::nullopt;
    } catch (const json::out_of_range&) {
        problem = "a number out of range";  // 1e400: no double holds it
        return std::nullopt;
    } catch (const json::exception&) {
        problem = "not valid JSON";
        return std::nullopt;
    }
    problem.clear();
    for (const auto& number : overflowing)
        problem += (problem.empty() ? "left out a number out of range: " : ", ") + number.substr(0, 40);
    if (!root.is_object()) {
        problem = "not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, DefaultsValue> values;
    for (const auto& [key, node] : root.items())
        if (auto value = fromJSON(node)) values[key] = std::move(*value);
    return values;
}

std::string UserDefaults::encode(const std::map<std::string, DefaultsValue>& values) {
    json root = json::object();
    for (const auto& [key, value] : values) root[key] = toJSON(value);
    // Text that is not UTF-8 is written with U+FFFD in its place, so one odd value never
    // blocks every later save.
    return root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

void UserDefaults::setProblemReporter(ProblemReporter reporter) {
    std::lock_guard lock(reporterMutex);
    installedReporter() = std::move(reporter);
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    FileRead read = readDefaultsFile(file_);
    if (read.state == FileRead::State::missing) return;
    if (read.state == FileRead::State::decoded) {
        values_ = std::move(read.values);
        if (!read.problem.empty())
            report({"user defaults: " + file_.filename().string() + " " + read.problem +
                    "; the setting that held it starts from its default"});
        return;
    }
    report({"user defaults: couldn't read " + file_.filename().string() + " (" + read.problem +
            "); starting without the saved settings, and the file is kept aside before a save "
            "replaces it"});
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults =
        new UserDefaults(Folders::configuration() / "Quendra" / "defaults.json");
    return *defaults;
}

UserDefaults::SavesHeld::SavesHeld(UserDefaults& defaults) : defaults_(defaults) {
    std::lock_guard lock(defaults_.mutex_);
    ++defaults_.holds_;
}

UserDefaults::SavesHeld::~SavesHeld() {
    std::lock_guard lock(defaults_.mutex_);
    --defaults_.holds_;
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
    // The top-level object is one level of the file already.
    if (1 + nesting(value, maximumNesting) > maximumNesting)
        throw std::invalid_argument("user defaults: the value for " + key + " is nested deeper than " +
                                    std::to_string(maximumNesting) + " levels");
    std::vector<std::string> problems;
    {
        std::lock_guard lock(mutex_);
        values_[key] = std::move(value);
        changed_.insert(key);
        problems = save();
    }
    report(problems);
}

void UserDefaults::remove(const std::string& key) {
    std::vector<std::string> problems;
    {
        std::lock_guard lock(mutex_);
        if (values_.erase(key) == 0) return;
        changed_.insert(key);
        problems = save();
    }
    report(problems);
}

std::vector<std::string> UserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& [key, value] : values_) result.push_back(key);
    return result;
}

namespace {
template <class T>
std::optional<T> typed(const std::optional<DefaultsValue>& value) {
    if (value && value->holds<T>()) return *value->get<T>();
    return std::nullopt;
}
}  // namespace

std::optional<bool> UserDefaults::boolValue(const std::string& key) const { return typed<bool>(object(key)); }
std::optional<int64_t> UserDefaults::integer(const std::string& key) const { return typed<int64_t>(object(key)); }
std::optional<double> UserDefaults::doubleValue(const std::string& key) const { return typed<double>(object(key)); }
std::optional<std::string> UserDefaults::string(const std::string& key) const { return typed<std::string>(object(key)); }
std::optional<DefaultsList> UserDefaults::list(const std::string& key) const { return typed<DefaultsList>(object(key)); }
std::optional<DefaultsDictionary> UserDefaults::dictionary(const std::string& key) const { return typed<DefaultsDictionary>(object(key)); }
std::optional<DefaultsData> UserDefaults::data(const std::string& key) const { return typed<DefaultsData>(object(key)); }

void UserDefaults::saveBeforeQuit() {
    std::vector<std::string> problems;
    {
        std::lock_guard lock(mutex_);
        if (holds_ > 0 || changed_.empty() || !failing_) return;
        problems = save();
        if (!changed_.empty()) {
            const std::string name = file_.filename().string();
            try {
                const auto aside = writeUnsavedCopy(file_, encode(values_));
                problems.push_back("user defaults: couldn't save " + name + " before quitting; the settings are kept in " +
                                   aside.filename().string());
            } catch (const std::exception& error) {
                problems.push_back("user defaults: couldn't save " + name + " before quitting, nor keep the settings "
                                   "beside it (" + std::string(error.what()) + "); the changes are lost");
            }
        }
    }
    report(problems);
}

std::vector<std::string> UserDefaults::save() {
    if (holds_ > 0 || changed_.empty()) return {};
    std::vector<std::string> problems;
    const std::string name = file_.filename().string();
    auto failed = [&](std::string message) {
        if (!failing_) problems.push_back(std::move(message) + kChangesWait);
        failing_ = true;
        return problems;
    };

    // A lock that cannot be had (a folder that cannot hold the lock file) still lets the save
    // try: its write fails on its own and says why.
    FileLock lock(file_);
    FileRead disk = readDefaultsFile(file_);
    std::map<std::string, DefaultsValue> merged;
    switch (disk.state) {
    case FileRead::State::missing: break;
    case FileRead::State::decoded: merged = std::move(disk.values); break;
    case FileRead::State::unreadable: {
        // A shortage of this process's own (descriptors, memory) passes; anything else about the
        // file (a pipe, a folder, a device, one past the bound, one this user may not read) would
        // fail every save: it is moved aside untouched, under its own name.
        if (disk.error == EMFILE || disk.error == ENFILE || disk.error == ENOMEM || disk.error == EINTR)
            return failed("user defaults: couldn't read " + name + " to save into it (" + disk.problem + ")");
        std::filesystem::path aside;
        try {
            aside = moveAside(file_, "unreadable");
        } catch (const std::exception& error) {
            return failed("user defaults: couldn't move the unreadable " + name + " aside (" + error.what() +
                          "); it was not replaced");
        }
        problems.push_back("user defaults: " + name + " could not be read (" + disk.problem + "); moved it aside as " +
                           aside.filename().string() + " before saving the settings again");
        merged = values_;
        break;
    }
    case FileRead::State::undecodable: {
        // Never overwrite what could not be read without keeping a copy of it; what this
        // process holds is then the best there is of the settings.
        std::filesystem::path copy;
        try {
            copy = copyAside(file_, "unreadable");
        } catch (const std::exception& error) {
            return failed("user defaults: couldn't keep the unreadable " + name + " aside (" + error.what() +
                          "); it was not replaced");
        }
        problems.push_back("user defaults: " + name + " could not be read (" + disk.problem + "); kept it as " +
                           copy.filename().string() + " before saving the settings again");
        merged = values_;
        break;
    }
    }
    for (const auto& key : changed_) {
        auto value = values_.find(key);
        if (value == values_.end())
            merged.erase(key);
        else
            merged[key] = value->second;
    }
    try {
        writeFileAtomically(file_, encode(merged), 0600);
    } catch (const std::exception& error) {
        return failed("user defaults: couldn't save " + name + " (" + error.what() + ")");
    }
    changed_.clear();
    if (failing_) problems.push_back("user defaults: saved " + name + " again");
    failing_ = false;
    return problems;
}

}  // namespace foundation

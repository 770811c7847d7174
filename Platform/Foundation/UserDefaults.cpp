#include "Platform/Foundation/UserDefaults.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"

#include <nlohmann/json.hpp>
#include <system_error>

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

std::optional<DefaultsValue> fromJSON(const json& node) {
    switch (node.type()) {
    case json::value_t::boolean: return DefaultsValue(node.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return DefaultsValue(node.get<int64_t>());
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

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return;
    try {
        json root = json::parse(readFileText(file_));
        if (!root.is_object()) throw std::runtime_error("not an object");
        for (const auto& [key, node] : root.items())
            if (auto value = fromJSON(node)) values_[key] = std::move(*value);
    } catch (const std::exception&) {
        // Never overwrite what we could not read: keep it aside before the next save.
        values_.clear();
        keepAsideBeforeSave_ = true;
    }
}

UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults =
        new UserDefaults(Folders::configuration() / "Quendra" / "defaults.json");
    return *defaults;
}

std::optional<DefaultsValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    save();
}

void UserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) > 0) save();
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

void UserDefaults::save() {
    if (keepAsideBeforeSave_) {
        std::error_code error;
        std::filesystem::copy_file(file_, file_.string() + ".unreadable",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) return;  // the unreadable file stays; changes live in memory only
        keepAsideBeforeSave_ = false;
    }
    json root = json::object();
    for (const auto& [key, value] : values_) root[key] = toJSON(value);
    try {
        writeFileAtomically(file_, root.dump(2) + "\n", 0600);
    } catch (const std::exception&) {
        // The values stay in memory; the next change tries again.
    }
}

}  // namespace foundation

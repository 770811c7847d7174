/*
 * Converts between JSON bytes and the manifest and tree-listing records. Decoding parses the whole
 * document, then copies each member through a type check, so the first bad member throws and no
 * partial record is returned. Only the form is judged here; whether the values are acceptable is
 * decided by acceptManifest, requiredFiles and matches.
 */
#include "Velomir/TTS/Kokoro/KokoroAneV3Json.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace velomir::KokoroAneV3Assets::v3json {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

json parse(std::span<const std::uint8_t> bytes) { return json::parse(bytes.begin(), bytes.end()); }

// get<std::int64_t>() alone would accept other kinds of value, cutting 2.7 to 2 and reading true
// as 1, so the kind is tested first.
std::int64_t integer(const json& value) {
    if (!value.is_number_integer()) throw json::type_error::create(302, "type must be an integer, but is " +
                                                                            std::string(value.type_name()), &value);
    // A number above INT64_MAX is held unsigned, and the conversion would wrap it:
    // 9223372036854775808 would come out negative.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        throw json::out_of_range::create(406, "integer out of range", &value);
    return value.get<std::int64_t>();
}

// Needed before a range-for, which also runs over values that are not arrays: a lone string would
// be visited once as its own element, and null would pass as an empty list.
const json& array(const json& value) {
    if (!value.is_array())
        throw json::type_error::create(302, "type must be an array, but is " + std::string(value.type_name()), &value);
    return value;
}

const json& object(const json& value) {
    if (!value.is_object())
        throw json::type_error::create(302, "type must be an object, but is " + std::string(value.type_name()), &value);
    return value;
}

TreeFile treeFile(const json& value) {
    object(value);
    TreeFile entry{value.at("type").get<std::string>(), value.at("path").get<std::string>(), {}, {}, {}};
    // For size, oid and lfs a null counts as absent; a present value of another type still throws.
    if (const auto size = value.find("size"); size != value.end() && !size->is_null()) entry.size = integer(*size);
    if (const auto oid = value.find("oid"); oid != value.end() && !oid->is_null()) entry.oid = oid->get<std::string>();
    if (const auto lfs = value.find("lfs"); lfs != value.end() && !lfs->is_null())
        entry.lfs = TreeFile::LFS{object(*lfs).at("oid").get<std::string>()};
    return entry;
}

}  // namespace

Manifest decodeManifest(std::span<const std::uint8_t> bytes) {
    const json document = parse(bytes);
    object(document);
    Manifest manifest;
    manifest.schemaVersion = integer(document.at("schema_version"));
    manifest.language = document.at("language").get<std::string>();
    const json& base = object(document.at("base"));
    manifest.base.repoId = base.at("repo_id").get<std::string>();
    manifest.base.revision = base.at("revision").get<std::string>();
    manifest.base.directory = base.at("directory").get<std::string>();
    // Order and duplicates are kept here; acceptManifest compares the names as a set.
    for (const auto& model : array(base.at("models"))) manifest.base.models.push_back(model.get<std::string>());
    for (const auto& file : array(document.at("files"))) {
        object(file);
        manifest.files.push_back({file.at("path").get<std::string>(), integer(file.at("bytes")),
                                  file.at("sha256").get<std::string>()});
    }
    return manifest;
}

std::vector<TreeFile> decodeTreeFiles(std::span<const std::uint8_t> bytes) {
    const json document = parse(bytes);
    std::vector<TreeFile> entries;
    for (const auto& value : array(document)) entries.push_back(treeFile(value));
    return entries;
}

std::string encodeTreeFiles(const std::vector<TreeFile>& entries) {
    // ordered_json writes members in the order they are inserted, where plain json would sort them
    // by key.
    ordered_json list = ordered_json::array();
    for (const auto& entry : entries) {
        ordered_json value = ordered_json::object();
        value["type"] = entry.type;
        value["path"] = entry.path;
        if (entry.size) value["size"] = *entry.size;
        if (entry.oid) value["oid"] = *entry.oid;
        // The inner braces are one key and value pair, so this builds the object {"oid": "..."}
        // and not an array.
        if (entry.lfs) value["lfs"] = ordered_json{{"oid", entry.lfs->oid}};
        list.push_back(std::move(value));
    }
    return list.dump();
}

}  // namespace velomir::KokoroAneV3Assets::v3json

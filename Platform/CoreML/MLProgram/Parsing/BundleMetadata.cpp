/*
 * Turns the JSON description of a bundle into a BundleMetadata, checking the kind of a value
 * before converting it, so that a bad field ends in an MLModelError naming the file and the field.
 * readBundleMetadata reads and parses the text, then hands the model object, and each entry of
 * "functions", to functionSchema. That calls schema once per list, which builds the entries
 * through the shape, range, text and flag helpers. Callers then use schemaOf to pick the schemas
 * of one function.
 */
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <nlohmann/json.hpp>

namespace coreml::mlprogram {
namespace {

using nlohmann::json;

// Returns the error and leaves the throw to the caller, so each refusal is visible as a throw
// where it happens. The path goes into the message and also separately into the error.
MLModelError metadataError(const std::filesystem::path& file, const std::string& reason) {
    return MLModelError(MLModelError::Code::io, "The model description " + file.string() + " is invalid: " + reason, file);
}

// Flags appear as booleans, numbers or the texts "0" and "1".
bool flag(const json& entry, const char* key) {
    // Nothing is refused here: a missing key, null, a list or a text such as "yes" counts as
    // false, while a nonzero number or the text "true" counts as true.
    if (!entry.contains(key)) return false;
    const json& value = entry.at(key);
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) return value.get<std::string>() == "1" || value.get<std::string>() == "true";
    return false;
}

// The text at `key`, or `fallback` where the entry has none; anything else there is refused.
std::string textOr(const json& entry, const char* key, std::string fallback, const std::filesystem::path& file,
                   const std::string& owner) {
    // Only a missing key gets the fallback. A key that is present with null is not a string and is
    // refused.
    if (!entry.contains(key)) return fallback;
    if (!entry.at(key).is_string()) throw metadataError(file, "the " + std::string(key) + " of " + owner + " is not a text.");
    return entry.at(key).get<std::string>();
}

// A list written as JSON text ("[1, 80, 3000]") or as a JSON list.
json listOf(const json& value, const std::filesystem::path& file, const std::string& what) {
    json list = value;
    // With exceptions turned off, parse returns a discarded value for malformed text, which the
    // next check refuses together with valid JSON of another kind, such as "5".
    if (value.is_string()) list = json::parse(value.get<std::string>(), nullptr, false);
    if (list.is_discarded() || !list.is_array()) throw metadataError(file, what + " is not a list.");
    return list;
}

// "[1, 80, 3000]" (or a JSON list) to dimensions.
std::vector<std::int64_t> shapeOf(const json& value, const std::filesystem::path& file, const std::string& name) {
    const json list = listOf(value, file, "the shape of " + name);
    std::vector<std::int64_t> shape;
    for (const auto& dimension : list) {
        // The order matters, as the value is converted only once it is known to be an integer. 0
        // passes, while -1 and 2.0 are refused; an empty list gives an empty shape.
        if (!dimension.is_number_integer() || dimension.get<std::int64_t>() < 0)
            throw metadataError(file, "the shape of " + name + " has a dimension that is not a size.");
        shape.push_back(dimension.get<std::int64_t>());
    }
    // Dimensions that are fine one by one can still overflow as a product: two of 4294967296 give
    // 2^64 elements.
    if (!checkedElementCount(shape))
        throw metadataError(file, "the shape of " + name + " has more elements than memory can address.");
    return shape;
}

std::vector<std::vector<std::int64_t>> enumeratedShapesOf(const json& value, const std::filesystem::path& file,
                                                          const std::string& name) {
    std::vector<std::vector<std::int64_t>> shapes;
    // shapeOf accepts a text or a list, so the outer list and each shape in it may come in either
    // form.
    for (const auto& shape : listOf(value, file, "the enumerated shapes of " + name))
        shapes.push_back(shapeOf(shape, file, name));
    // An empty vector in the entry means that no shapes were listed, so a list that is there but
    // empty must not pass for that.
    if (shapes.empty()) throw metadataError(file, "the enumerated shapes of " + name + " list no shape.");
    return shapes;
}

// [[lower, upper], ...]; an upper bound of -1 has no limit.
std::vector<std::pair<std::int64_t, std::int64_t>> shapeRangeOf(const json& value, const std::filesystem::path& file,
                                                                const std::string& name) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const auto& range : listOf(value, file, "the shape range of " + name)) {
        const bool pair = range.is_array() && range.size() == 2 && range[0].is_number_integer() &&
                          range[1].is_number_integer();
        // An entry that is not a pair of integers gets a lower bound of -1, so the one check below
        // refuses it along with real bad bounds. [80, 80] and [1, -1] pass; [5, 3], [-1, 4] and
        // [1, -2] do not.
        const std::int64_t lower = pair ? range[0].get<std::int64_t>() : -1;
        const std::int64_t upper = pair ? range[1].get<std::int64_t>() : -1;
        if (lower < 0 || (upper != -1 && upper < lower))
            throw metadataError(file, "the shape range of " + name + " has an entry that is not a range of sizes.");
        ranges.emplace_back(lower, upper);
    }
    return ranges;
}

std::vector<SchemaEntry> schema(const json& model, const char* key, const std::filesystem::path& file) {
    std::vector<SchemaEntry> entries;
    // A missing list means no entries, so a model without states needs no "stateSchema".
    if (!model.contains(key)) return entries;
    if (!model.at(key).is_array()) throw metadataError(file, std::string(key) + " is not a list.");
    for (const auto& item : model.at(key)) {
        // The name comes first because the later errors use it to say which entry is wrong.
        if (!item.is_object() || !item.contains("name") || !item.at("name").is_string())
            throw metadataError(file, std::string("an entry of ") + key + " has no name.");
        SchemaEntry entry;
        entry.name = item.at("name").get<std::string>();
        entry.type = textOr(item, "type", "MultiArray", file, entry.name);
        if (entry.type != "MultiArray" && entry.type != "State")
            throw metadataError(file, entry.name + " is of type \"" + entry.type + "\", which is not supported.");
        // A missing data type becomes the empty text, which schemaDataType does not know, so it is
        // refused just like an unknown one.
        const auto typeName = textOr(item, "dataType", "", file, entry.name);
        auto dataType = schemaDataType(typeName);
        if (!dataType) throw metadataError(file, entry.name + " has the unknown data type \"" + typeName + "\".");
        entry.dataType = *dataType;
        if (!item.contains("shape")) throw metadataError(file, entry.name + " has no shape.");
        entry.shape = shapeOf(item.at("shape"), file, entry.name);
        entry.hasShapeFlexibility = flag(item, "hasShapeFlexibility");
        if (item.contains("enumeratedShapes"))
            entry.enumeratedShapes = enumeratedShapesOf(item.at("enumeratedShapes"), file, entry.name);
        if (item.contains("shapeRange")) entry.shapeRange = shapeRangeOf(item.at("shapeRange"), file, entry.name);
        entry.isOptional = flag(item, "isOptional");
        entries.push_back(std::move(entry));
    }
    return entries;
}

FunctionSchema functionSchema(const json& object, const std::filesystem::path& file) {
    // The values fill FunctionSchema by position, so this order has to match its fields: inputs,
    // outputs, states.
    return {schema(object, "inputSchema", file), schema(object, "outputSchema", file),
            schema(object, "stateSchema", file)};
}

}  // namespace

std::optional<MLMultiArrayDataType> schemaDataType(const std::string& name) {
    // Names match exactly, including case; "Double" is a second name for float64.
    if (name == "Float16") return MLMultiArrayDataType::float16;
    if (name == "Float32") return MLMultiArrayDataType::float32;
    if (name == "Float64" || name == "Double") return MLMultiArrayDataType::float64;
    if (name == "Int32") return MLMultiArrayDataType::int32;
    return std::nullopt;
}

BundleMetadata readBundleMetadata(const std::filesystem::path& file) {
    std::string text;
    try {
        text = foundation::readFileText(file);
    } catch (const foundation::Error& error) {
        // File errors are rethrown as MLModelError, the same type as the refusals below.
        throw metadataError(file, error.what());
    }
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) throw metadataError(file, "it is not JSON.");
    // The test for an empty list must come before at(0), which throws on one. Objects after the
    // first are not read.
    if (!document.is_array() || document.empty() || !document.at(0).is_object())
        throw metadataError(file, "it is not a list holding a model object.");
    const json& model = document.at(0);
    BundleMetadata metadata;
    // A modelType that is absent or not an object leaves the text empty; inside an object, a name
    // that is not a text is refused.
    if (model.contains("modelType") && model.at("modelType").is_object())
        metadata.modelType = textOr(model.at("modelType"), "name", "", file, "modelType");
    metadata.schema = functionSchema(model, file);
    if (model.contains("defaultFunctionName")) {
        if (!model.at("defaultFunctionName").is_string()) throw metadataError(file, "defaultFunctionName is not a text.");
        metadata.defaultFunctionName = model.at("defaultFunctionName").get<std::string>();
    }
    if (model.contains("userDefinedMetadata")) {
        const json& entries = model.at("userDefinedMetadata");
        if (!entries.is_object()) throw metadataError(file, "userDefinedMetadata is not an object.");
        for (const auto& [key, value] : entries.items()) {
            if (!value.is_string()) throw metadataError(file, "the userDefinedMetadata entry " + key + " is not a text.");
            metadata.userDefinedMetadata[key] = value.get<std::string>();
        }
    }
    if (model.contains("functions")) {
        if (!model.at("functions").is_array()) throw metadataError(file, "functions is not a list.");
        for (const auto& function : model.at("functions")) {
            if (!function.is_object() || !function.contains("name") || !function.at("name").is_string())
                throw metadataError(file, "an entry of functions has no name.");
            const auto name = function.at("name").get<std::string>();
            // emplace keeps the first entry and reports false for a name already there. The
            // schemas are read before that, so a fault in a repeated entry's schema is reported
            // ahead of the repetition.
            if (!metadata.functions.emplace(name, functionSchema(function, file)).second)
                throw metadataError(file, "the function " + name + " is listed twice.");
        }
    }
    return metadata;
}

const FunctionSchema* BundleMetadata::schemaOf(const std::string& function) const {
    // Without listed functions the name is not looked at, and each name gets the top-level
    // schemas.
    if (functions.empty()) return &schema;
    auto found = functions.find(function);
    // The pointer leads into this object, so it must not outlive the metadata.
    return found == functions.end() ? nullptr : &found->second;
}

}  // namespace coreml::mlprogram

#pragma once
// The description a compiled bundle carries in "metadata.json": a JSON array whose first object
// lists the inputs, outputs and states ("inputSchema", "outputSchema", "stateSchema") and the
// model type ("modelType.name"). A bundle of several functions also lists each one's schemas
// under "functions" (objects with a "name") and names the one loaded by default in
// "defaultFunctionName"; the top-level schemas then describe that one. An input with shape
// flexibility lists the shapes it allows as the compiler writes them: "enumeratedShapes"
// ("[[1, 80, 100], [1, 80, 200]]") or "shapeRange" ("[[1, 1], [80, 80], [1, -1]]", -1 having no
// upper bound), as texts or as JSON lists; "shape" is then the default one. The creator's own
// texts stand in "userDefinedMetadata", an object of text values.
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace coreml::mlprogram {

struct SchemaEntry {
    std::string name;
    std::string type;  // "MultiArray", "State", ...
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    std::vector<std::int64_t> shape;
    bool hasShapeFlexibility = false;
    std::vector<std::vector<std::int64_t>> enumeratedShapes;  // empty when none is listed
    std::vector<std::pair<std::int64_t, std::int64_t>> shapeRange;  // lower, upper (-1: none)
    bool isOptional = false;
};

struct FunctionSchema {
    std::vector<SchemaEntry> inputs, outputs, states;
};

struct BundleMetadata {
    std::string modelType;  // "MLModelType_mlProgram"
    std::string defaultFunctionName;  // empty when the bundle does not name one
    FunctionSchema schema;            // the default function's
    std::map<std::string, FunctionSchema> functions;
    std::map<std::string, std::string> userDefinedMetadata;

    // The schema of the function of that name: its own entry where the bundle lists functions,
    // else the top-level one. Null when the bundle lists functions but not that one.
    const FunctionSchema* schemaOf(const std::string& function) const;
};

// Reads and checks the file; throws MLModelError (code io) naming what is wrong.
BundleMetadata readBundleMetadata(const std::filesystem::path& file);

// "Float16", "Float32", "Float64", "Int32" to the data type, or nothing.
std::optional<MLMultiArrayDataType> schemaDataType(const std::string& name);

}  // namespace coreml::mlprogram

#pragma once
// The description a compiled bundle carries in "metadata.json": a JSON array whose first object
// lists the inputs, outputs and states ("inputSchema", "outputSchema", "stateSchema") and the
// model type ("modelType.name"). A bundle of several functions also lists each one's schemas
// under "functions" (objects with a "name") and names the one loaded by default in
// "defaultFunctionName"; the top-level schemas then describe that one.
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace coreml::mlprogram {

struct SchemaEntry {
    std::string name;
    std::string type;  // "MultiArray", "State", ...
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    std::vector<std::int64_t> shape;
    bool hasShapeFlexibility = false;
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

    // The schema of the function of that name: its own entry where the bundle lists functions,
    // else the top-level one. Null when the bundle lists functions but not that one.
    const FunctionSchema* schemaOf(const std::string& function) const;
};

// Reads and checks the file; throws MLModelError (code io) naming what is wrong.
BundleMetadata readBundleMetadata(const std::filesystem::path& file);

// "Float16", "Float32", "Float64", "Int32" to the data type, or nothing.
std::optional<MLMultiArrayDataType> schemaDataType(const std::string& name);

}  // namespace coreml::mlprogram

#pragma once
// The description a compiled bundle carries in "metadata.json": a JSON array whose first object
// lists the inputs, outputs and states ("inputSchema", "outputSchema", "stateSchema") and the
// model type ("modelType.name").
#include "Platform/CoreML/MLMultiArrayDataType.hpp"

#include <cstdint>
#include <filesystem>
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

struct BundleMetadata {
    std::string modelType;  // "MLModelType_mlProgram"
    std::vector<SchemaEntry> inputs, outputs, states;
};

// Reads and checks the file; throws MLModelError (code io) naming what is wrong.
BundleMetadata readBundleMetadata(const std::filesystem::path& file);

// "Float16", "Float32", "Float64", "Int32" to the data type, or nothing.
std::optional<MLMultiArrayDataType> schemaDataType(const std::string& name);

}  // namespace coreml::mlprogram

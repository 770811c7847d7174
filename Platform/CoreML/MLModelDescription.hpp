#pragma once
// What a model reads, returns and keeps: its features by name, each with its type and, for
// multi-arrays, the data type and the shapes it may have; and the texts its creator attached
// (the exporter's version, the configuration it was exported with).
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLMultiArrayShapeConstraint.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace coreml {

struct MLMultiArrayConstraint {
    MLShape shape;  // the default shape when the feature may take others
    MLMultiArrayDataType dataType = MLMultiArrayDataType::float32;
    // The other shapes it may take (enumerated, or a range per dimension); unspecified: `shape`
    // alone.
    MLMultiArrayShapeConstraint shapeConstraint = {};
    bool allows(const MLShape& given) const { return shapeConstraint.allows(given, shape); }
    bool operator==(const MLMultiArrayConstraint&) const = default;
};

struct MLFeatureDescription {
    std::string name;
    MLFeatureType type = MLFeatureType::multiArray;
    bool isOptional = false;
    std::optional<MLMultiArrayConstraint> multiArrayConstraint;
    bool operator==(const MLFeatureDescription&) const = default;
};

struct MLModelDescription {
    std::map<std::string, MLFeatureDescription> inputDescriptionsByName;
    std::map<std::string, MLFeatureDescription> outputDescriptionsByName;
    // States of a stateful model: each a multi-array the model reads and updates in place.
    std::map<std::string, MLFeatureDescription> stateDescriptionsByName;
    // The creator-defined metadata, key to text; empty when the bundle has none.
    std::map<std::string, std::string> creatorDefinedMetadata;
    bool operator==(const MLModelDescription&) const = default;
};

// A multi-array feature description, the common case.
MLFeatureDescription multiArrayFeature(std::string name, MLShape shape,
                                       MLMultiArrayDataType dataType);

}  // namespace coreml

/*
 * Builds the description of a required array feature that takes one shape: isOptional stays false
 * and the shape constraint stays at its default.
 */
#include "Platform/CoreML/MLModelDescription.hpp"

namespace coreml {

MLFeatureDescription multiArrayFeature(std::string name, MLShape shape,
                                       MLMultiArrayDataType dataType) {
    MLFeatureDescription description;
    description.name = std::move(name);
    description.type = MLFeatureType::multiArray;
    description.multiArrayConstraint = MLMultiArrayConstraint{std::move(shape), dataType};
    return description;
}

}  // namespace coreml

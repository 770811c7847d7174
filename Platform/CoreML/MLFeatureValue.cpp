/*
 * Wraps a shared array as a feature value and tells whether there is one.
 */
#include "Platform/CoreML/MLFeatureValue.hpp"

namespace coreml {

MLFeatureValue::MLFeatureValue(std::shared_ptr<MLMultiArray> multiArray) {
    // A null pointer leaves the variant empty, so the type reads invalid and not multiArray.
    if (multiArray) value_ = std::move(multiArray);
}

MLFeatureType MLFeatureValue::type() const noexcept {
    return std::holds_alternative<std::shared_ptr<MLMultiArray>>(value_) ? MLFeatureType::multiArray
                                                                         : MLFeatureType::invalid;
}

const std::shared_ptr<MLMultiArray>& MLFeatureValue::multiArrayValue() const noexcept {
    // The returned reference needs a null pointer that outlives the call.
    static const std::shared_ptr<MLMultiArray> none;
    const auto* array = std::get_if<std::shared_ptr<MLMultiArray>>(&value_);
    return array ? *array : none;
}

}  // namespace coreml

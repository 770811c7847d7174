#pragma once
// One named value handed to or returned by a model. Models of the speech package exchange
// multi-arrays; the type enumeration keeps the platform's raw values so that other kinds of value
// (integers, doubles, texts, states) can join without renumbering.
#include <memory>
#include <variant>

namespace coreml {

class MLMultiArray;

enum class MLFeatureType : int {
    invalid = 0,
    int64 = 1,
    doubleValue = 2,
    string = 3,
    multiArray = 5,
    state = 8,
};

class MLFeatureValue {
public:
    MLFeatureValue() = default;  // an invalid value
    // Holds the array itself (no copy): the receiver sees the same object.
    explicit MLFeatureValue(std::shared_ptr<MLMultiArray> multiArray);

    MLFeatureType type() const noexcept;
    // The array, or null when the value holds no multi-array.
    const std::shared_ptr<MLMultiArray>& multiArrayValue() const noexcept;

private:
    std::variant<std::monostate, std::shared_ptr<MLMultiArray>> value_;
};

}  // namespace coreml

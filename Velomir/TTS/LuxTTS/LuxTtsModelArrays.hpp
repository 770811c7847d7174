#pragma once
// The array routines the LuxTTS synthesizer runs its three models with: zero-filled inputs, one
// prediction under a stage name that every failure carries, and rows of an output copied into a
// flat float buffer once the output's memory layout has been checked.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLFeatureValue;
class MLModel;
}  // namespace coreml

namespace velomir::LuxTtsModelArrays {

// A new array of the shape with every element 0. Throws LuxTtsError::inferenceFailed at stage
// "allocation".
std::shared_ptr<coreml::MLMultiArray> makeArray(const coreml::MLShape& shape, coreml::MLMultiArrayDataType dataType);

// One prediction of `model` over the named inputs. Any failure: LuxTtsError::inferenceFailed at
// `stage` with the error's description.
using NamedInputs = std::vector<std::pair<std::string, coreml::MLFeatureValue>>;
std::shared_ptr<coreml::MLFeatureProvider> predict(const std::string& stage, const coreml::MLModel& model,
                                                   const NamedInputs& inputs);

// Copies rows × columns values of a 32-bit float output of two or more axes into `buffer` (row i
// to i × columns), the leading axes at index 0: the innermost axis must have stride 1 and hold at
// least `columns`, the one before it at least `rows`. Otherwise LuxTtsError::inferenceFailed at
// `stage`: "unexpected output layout: ...". `buffer` holds at least rows × columns floats; the
// rest of it is left as it was.
void readRows(const coreml::MLMultiArray& array, std::span<float> buffer, std::size_t rows, std::size_t columns,
              const std::string& stage);

}  // namespace velomir::LuxTtsModelArrays

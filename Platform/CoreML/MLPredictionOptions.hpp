#pragma once
// Options of one prediction. An output backing names an array the model writes that output into;
// the result then holds that same array under the output's name. A backing may be an array that
// is also an input of the same call: the model reads every input before it writes any output,
// and the caller gives that input's contents up (the model may compute in place over them, so
// after a failed prediction the array holds no defined contents).
// A backing of the output's element type and element count is filled whatever its shape (in
// row-major order); any other backing (another type or count, or one naming no output) is not
// used: the output is then a fresh array, and one debug line says why. Callers read outputs from
// the result, never from the arrays they passed.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <map>
#include <memory>
#include <string>

namespace coreml {

struct MLPredictionOptions {
    std::map<std::string, std::shared_ptr<MLMultiArray>> outputBackings;
};

}  // namespace coreml

#pragma once
// The offline recognizers' checks on what a model gave back, before anything is read from it: the
// named output is there as a multi-array, and a rank-3 output holds the rows and columns the
// next step reads.
#include <cstdint>
#include <memory>
#include <string>

namespace coreml {
class MLFeatureProvider;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

// The output `name` as a multi-array; ASRError::processingFailed(missing) when it is absent or
// holds something else.
std::shared_ptr<coreml::MLMultiArray> requiredArray(const coreml::MLFeatureProvider& result, const std::string& name,
                                                    const std::string& missing);

// ASRError::processingFailed("<what> is <shape>, not <expected>") unless `array` is [≥ 1, ≥ rows,
// ≥ columns].
void requireRankThree(const coreml::MLMultiArray& array, const std::string& what, std::int64_t rows,
                      std::int64_t columns, const std::string& expected);

}  // namespace velomir

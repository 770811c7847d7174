#pragma once
// The offline recognizers' check on what a model gave back, before anything is read from it: a
// rank-3 output holds the rows and columns the next step reads (Foundation's requiredArray finds
// the output).
#include <cstdint>
#include <string>

namespace coreml {
class MLMultiArray;
}  // namespace coreml

namespace velomir {

// ASRError::processingFailed("<what> is <shape>, not <expected>") unless `array` is [≥ 1, ≥ rows,
// ≥ columns].
void requireRankThree(const coreml::MLMultiArray& array, const std::string& what, std::int64_t rows,
                      std::int64_t columns, const std::string& expected);

}  // namespace velomir

/*
 * Turns a model output of unexpected shape into a processing error; the rank is tested first,
 * since the size tests index three dimensions.
 */
#include "Velomir/ASR/Offline/ModelOutputs.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Errors/ASRError.hpp"

namespace velomir {

void requireRankThree(const coreml::MLMultiArray& array, const std::string& what, std::int64_t rows,
                      std::int64_t columns, const std::string& expected) {
    const auto& shape = array.shape();
    if (shape.size() != 3 || shape[0] < 1 || shape[1] < rows || shape[2] < columns)
        throw ASRError::processingFailed(what + " is " + coreml::shapeText(shape) + ", not " + expected);
}

}  // namespace velomir

/*
 * Builds the message from the output name before the name is moved into its field, so what() and
 * outputName() agree.
 */
#include "Velomir/ASR/Streaming/RnntDecoderError.hpp"

namespace velomir {

RnntDecoderError::RnntDecoderError(Case errorCase, std::string outputName)
    : std::runtime_error("RNNT decoder missing expected output: " + outputName),
      case_(errorCase),
      outputName_(std::move(outputName)) {}

RnntDecoderError RnntDecoderError::missingOutput(std::string outputName) {
    return RnntDecoderError(Case::missingOutput, std::move(outputName));
}

}  // namespace velomir

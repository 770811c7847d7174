#pragma once
// The greedy RNN-T decoder's error: a model result without an output it needs.
#include <stdexcept>
#include <string>

namespace velomir {

class RnntDecoderError : public std::runtime_error {
public:
    enum class Case { missingOutput };

    // "RNNT decoder missing expected output: " + the output's name.
    static RnntDecoderError missingOutput(std::string outputName);

    Case errorCase() const noexcept { return case_; }
    const std::string& outputName() const noexcept { return outputName_; }

private:
    RnntDecoderError(Case errorCase, std::string outputName);
    Case case_;
    std::string outputName_;
};

}  // namespace velomir

#pragma once
// The error of the ANE-v3 pipeline (native source, loading, synthesis): its case and the one
// text it carries, which is the whole message (what() is the text alone).
#include <stdexcept>
#include <string>

namespace velomir {

class KokoroAneV3Error : public std::runtime_error {
public:
    enum class Case { invalidInput, missingOutput, missingModel };

    static KokoroAneV3Error invalidInput(const std::string& message) { return {Case::invalidInput, message}; }
    // The name of the model output that was absent or not a multi-array.
    static KokoroAneV3Error missingOutput(const std::string& name) { return {Case::missingOutput, name}; }
    // The model (its key or file name) or a short description ("Static buckets").
    static KokoroAneV3Error missingModel(const std::string& name) { return {Case::missingModel, name}; }

    Case errorCase() const noexcept { return case_; }

private:
    KokoroAneV3Error(Case errorCase, const std::string& message) : std::runtime_error(message), case_(errorCase) {}
    Case case_;
};

}  // namespace velomir

#pragma once
// Kernel tests describe a program once, with BundleBuilder calls, and run it in both text
// dialects the compiler writes: program(1.0) (opset ios17, typed-tensor literals) and
// program(1.3) (opset ios18, bare literals). Expected values come from the test, never from here.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml::mlprogram::testing {

// The opsets whose dialects every case runs in.
inline const std::vector<std::string>& bothOpsets() {
    static const std::vector<std::string> opsets{"ios17", "ios18"};
    return opsets;
}

using Description = std::function<void(mlbundle::BundleBuilder&)>;

// A function described once and compiled in one dialect; its weights live in a temporary
// bundle folder removed with it.
class DescribedFunction {
public:
    DescribedFunction(const Description& describe, const std::string& opset)
        : folder_(testscratch::makeFolder("mlprogram-dialect")) {
        // A description the compiler refuses throws from here: the destructor will not run.
        try {
            mlbundle::BundleBuilder builder("main", opset);
            describe(builder);
            builder.write(folder_);
            text_ = builder.programText();
            program_ = parseProgram(text_);
            compiled_ = CompiledFunction::compile(program_.functions.at(0), folder_);
        } catch (...) {
            removeFolder();
            throw;
        }
    }
    ~DescribedFunction() { removeFolder(); }
    DescribedFunction(const DescribedFunction&) = delete;
    DescribedFunction& operator=(const DescribedFunction&) = delete;

    const std::string& text() const noexcept { return text_; }
    std::map<std::string, Tensor> run(const std::map<std::string, Tensor>& inputs, MLState* state = nullptr) const {
        return compiled_->run(inputs, state);
    }

private:
    void removeFolder() const {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
    std::string text_;
    Program program_;
    std::shared_ptr<const CompiledFunction> compiled_;
};

// A float32 (or other floating) tensor of `shape` holding `values`.
inline Tensor floatTensor(Shape shape, const std::vector<double>& values, DType type = DType::float32) {
    Tensor tensor = Tensor::zeros(type, std::move(shape));
    if (values.size() != tensor.count()) throw std::invalid_argument("values do not fill the shape");
    for (std::size_t i = 0; i < values.size(); ++i) tensor.mutableFloats()[i] = static_cast<float>(values[i]);
    tensor.roundToHalf();
    return tensor;
}

// An integer (or bool) tensor of `shape` holding `values`.
inline Tensor intTensor(Shape shape, const std::vector<std::int32_t>& values, DType type = DType::int32) {
    Tensor tensor = Tensor::zeros(type, std::move(shape));
    if (values.size() != tensor.count()) throw std::invalid_argument("values do not fill the shape");
    std::copy(values.begin(), values.end(), tensor.mutableInts());
    return tensor;
}

// The elements of a tensor as doubles.
inline std::vector<double> elements(const Tensor& tensor) {
    std::vector<double> values(tensor.count());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = tensor.number(i);
    return values;
}

}  // namespace coreml::mlprogram::testing

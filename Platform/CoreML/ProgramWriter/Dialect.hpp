#pragma once
// The two text forms the compiler writes a program in, chosen by the operation set:
//   program(1.0) (ios15, ios16, ios17) wraps every scalar and text in a typed tensor:
//     tensor<int32, []> a = const()[name = tensor<string, []>("a"), val = tensor<int32, []>(0)];
//   program(1.3) (ios18) writes them bare:
//     int32 a = const()[name = string("a"), val = int32(0)];
// Everything in a program's text that differs between the two is rendered here.
#include "Platform/CoreML/ProgramWriter/ElementTypes.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace coreml::programwriter {

class Dialect {
public:
    // "ios15" to "ios18"; another name throws std::invalid_argument.
    explicit Dialect(const std::string& opset);

    const std::string& opset() const noexcept { return opset_; }
    // The operation set's number: 15 to 18.
    int opsetVersion() const noexcept { return version_; }
    // program(1.3): bare scalars and texts, model states, and the ios18 compression operations
    // (parameters as arguments); program(1.0) otherwise.
    bool isProgram13() const noexcept { return version_ >= 18; }

    // "program(1.x)" and the build information line naming `generator`.
    std::string header(const std::string& generator) const;
    // A value's type: `tensor<fp32, [1, ?]>`; a scalar is `int32` or `tensor<int32, []>`.
    std::string type(DType type, const Shape& shape) const;
    // A literal of `values` (row-major, filling `shape`), usable as an argument or attribute.
    // Floating values keep every bit (hexadecimal, whatever the process locale).
    std::string literal(DType type, const Shape& shape, const std::vector<double>& values) const;
    std::string textType() const;
    // A text literal; quotes, backslashes, line feeds and tabs escaped as the parser reads them.
    std::string text(const std::string& value) const;
    // The tensor stored in weights/weight.bin at `offset`.
    std::string blobFile(DType type, const Shape& shape, std::uint64_t offset) const;
    // An operation's name attribute: `name = string("y")`.
    std::string nameAttribute(const std::string& name) const;

private:
    std::string opset_;
    int version_ = 0;
};

}  // namespace coreml::programwriter

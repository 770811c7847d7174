/*
 * Turns element types, shapes, numbers and strings into program text, in the bare form for ios18
 * and the tensor-wrapped form for ios15 to ios17. The constructor settles the version once, and
 * the const methods read it through isProgram13(). Literals and weight file references build on
 * type(), and quoted strings on textType(), so most composite text takes the right form without a
 * check of its own. No method changes the object, so calls may come in any order.
 */
#include "Platform/CoreML/ProgramWriter/Dialect.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace coreml::programwriter {
namespace {

std::string numberText(DType type, double value) {
    if (type == DType::boolean) return value != 0 ? "true" : "false";
    if (!isFloating(type)) return std::to_string(static_cast<long long>(value));
    // Rounding first makes the text show the value the type can hold, and an fp16 overflow comes
    // out as inf here rather than as digits.
    const double rounded = roundedTo(type, value);
    if (std::isnan(rounded)) return "nan";
    if (std::isinf(rounded)) return rounded < 0 ? "-inf" : "inf";
    // Hexadecimal keeps every bit; "0x1.4p+3" whatever the process locale.
    char digits[64];
    // to_chars writes neither a 0x prefix nor a terminator. The magnitude goes in alone so that
    // the sign can precede the prefix; signbit also keeps the sign of negative zero.
    const auto end = std::to_chars(digits, digits + sizeof digits, std::fabs(rounded), std::chars_format::hex).ptr;
    return (std::signbit(rounded) ? "-0x" : "0x") + std::string(digits, end);
}

}  // namespace

Dialect::Dialect(const std::string& opset) : opset_(opset) {
    // version_ stays 0 unless the whole name matches, so "ios18.0" or "iOS18" is refused below.
    for (int version = 15; version <= 18; ++version)
        if (opset == "ios" + std::to_string(version)) version_ = version;
    if (version_ == 0) throw std::invalid_argument("unknown operation set " + opset + " (ios15 to ios18)");
}

std::string Dialect::header(const std::string& generator) const {
    const std::string key = textType();
    return std::string(isProgram13() ? "program(1.3)" : "program(1.0)") + "\n[buildInfo = dict<" + key + ", " + key +
           ">({{\"generator\", \"" + generator + "\"}})]\n";
}

std::string Dialect::type(DType type, const Shape& shape) const {
    if (shape.empty() && isProgram13()) return mlprogram::dtypeName(type);
    std::string dims = "[";
    for (std::size_t k = 0; k < shape.size(); ++k)
        dims += (k ? ", " : "") + (shape[k] == kFlexible ? std::string("?") : std::to_string(shape[k]));
    return "tensor<" + mlprogram::dtypeName(type) + ", " + dims + "]>";
}

std::string Dialect::literal(DType type, const Shape& shape, const std::vector<double>& values) const {
    // An empty shape counts as one element, so a scalar needs exactly one value, which makes
    // front() valid below. A flexible dimension throws inside countOf.
    if (values.size() != countOf(shape)) throw std::invalid_argument("literal values do not fill the shape");
    if (shape.empty()) return this->type(type, shape) + "(" + numberText(type, values.front()) + ")";
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + numberText(type, values[i]);
    return this->type(type, shape) + "(" + list + "])";
}

std::string Dialect::textType() const { return isProgram13() ? "string" : "tensor<string, []>"; }

std::string Dialect::text(const std::string& value) const {
    std::string quoted;
    for (const char c : value) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') quoted += "\\n";
        else if (c == '\t') quoted += "\\t";
        else quoted += c;
    }
    return textType() + "(\"" + quoted + "\")";
}

std::string Dialect::blobFile(DType type, const Shape& shape, std::uint64_t offset) const {
    return this->type(type, shape) + "(BLOBFILE(path = " + text("@model_path/weights/weight.bin") +
           ", offset = " + (isProgram13() ? "uint64" : "tensor<uint64, []>") + "(" + std::to_string(offset) + ")))";
}

std::string Dialect::nameAttribute(const std::string& name) const { return "name = " + text(name); }

}  // namespace coreml::programwriter

/*
 * Writes a value type as text and finds a function of a program by name.
 */
#include "Platform/CoreML/MLProgram/Parsing/Program.hpp"

namespace coreml::mlprogram {

std::string typeText(const ValueType& type) {
    if (type.kind == ValueType::Kind::string) return "string";
    if (type.kind == ValueType::Kind::compound) return "a dict, tuple or list";
    std::string dims = "[";
    // A shape of 1 and kFlexibleDimension gives "[1, ?]", and an empty one gives "[]".
    for (std::size_t k = 0; k < type.shape.size(); ++k)
        dims += (k ? ", " : "") +
                (type.shape[k] == kFlexibleDimension ? std::string("?") : std::to_string(type.shape[k]));
    const std::string tensor = "tensor<" + dtypeName(type.dtype) + ", " + dims + "]>";
    return type.kind == ValueType::Kind::state ? "state<" + tensor + ">" : tensor;
}

const Function* Program::function(const std::string& name) const {
    // The first match wins, and the pointer leads into functions, so changing that list can
    // invalidate it.
    for (const auto& candidate : functions)
        if (candidate.name == name) return &candidate;
    return nullptr;
}

}  // namespace coreml::mlprogram

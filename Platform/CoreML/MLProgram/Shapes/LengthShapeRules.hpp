#pragma once
// The shapes an operation makes when one dimension of the program's input runs at another length
// than the program declares, for the operations whose meaning does not depend on that length:
// elementwise steps (and chains of them, kElementwiseChain) and activations, products,
// normalizations over fixed axes, convolutions along the length, transposes, reshapes that keep
// the length on an axis of its own, splits,
// concatenations, paddings, whole-axis slices, slices and reshapes to positions and sizes the
// program computes from shapes, and the shape of a value. An operation whose
// constant arguments stand for positions along the length (a slice ending at a fixed index, a
// reshape that folds the length into a fixed size, a gather along it) has no rule here, so the
// program keeps its declared length.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include <optional>
#include <string>
#include <vector>

namespace coreml::mlprogram {

// What the length analysis knows of one value: its shape at the length under study, its elements
// when it is a small known value (a constant argument, or arithmetic on shapes), and whether it
// depends on that length.
struct LengthValue {
    Shape shape;
    Shape declaredShape;  // at the program's own length
    Tensor contents;  // empty when unknown
    std::optional<std::string> text;
    bool varies = false;
};

// One operation's arguments as the analysis sees them.
class LengthArguments {
public:
    LengthArguments(const ArgumentMap& arguments, const std::vector<LengthValue>& values)
        : arguments_(arguments), values_(values) {}

    bool has(const std::string& name) const { return arguments_.count(name) != 0; }
    // The single value of an argument, or null when absent or a tuple.
    const LengthValue* single(const std::string& name) const;
    std::vector<const LengthValue*> tuple(const std::string& name) const;
    // The known elements of an argument as integers; nothing when absent or unknown.
    std::optional<std::vector<std::int64_t>> integers(const std::string& name) const;
    // Every argument's name.
    std::vector<std::string> names() const;
    // Whether any argument but `except` depends on the length.
    bool othersVary(std::initializer_list<const char*> except) const;

private:
    const ArgumentMap& arguments_;
    const std::vector<LengthValue>& values_;
};

// The shapes of an operation of `type` whose arguments depend on the length, given the shapes
// the program declares for its outputs at its own length (`declared`, each of that rank); nothing
// when its meaning may depend on the length or its arguments do not fit together.
std::optional<std::vector<Shape>> lengthGenericShapes(const std::string& type, const LengthArguments& arguments,
                                                      const std::vector<Shape>& declared);

}  // namespace coreml::mlprogram

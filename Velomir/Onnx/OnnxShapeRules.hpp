#pragma once
// The rules that give an ONNX node's output types from its inputs' (OnnxShapes.hpp), one per
// family of operators: elementwise functions keep their input's shape, arithmetic and
// comparisons broadcast theirs, the shape operators move sizes, reductions drop or keep axes,
// products and convolutions work their output sizes from their weights, and so on.
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

// What a rule reads of one node: its inputs' types, the integers of its constant inputs, and the
// graph's initializers.
class OnnxNodeInputs {
public:
    OnnxNodeInputs(const OnnxNode& node, const OnnxGraph& graph, const OnnxShapes& shapes)
        : node(node), graph(graph), shapes_(shapes) {}

    const OnnxNode& node;
    const OnnxGraph& graph;

    bool has(std::size_t k) const { return k < node.inputs.size() && !node.inputs[k].empty(); }
    // Input k's type; fails the node when it is missing.
    const OnnxShape& type(std::size_t k) const;
    // Input k's values when it is an integer initializer; else nothing.
    std::optional<std::vector<std::int64_t>> constantIntegers(std::size_t k) const;
    // The same, failing the node when input k is not such a constant.
    std::vector<std::int64_t> constant(std::size_t k) const;

private:
    const OnnxShapes& shapes_;
};

// A node's output types, output 0 first; outputs the node does not name are dropped.
using OnnxShapeRule = std::vector<OnnxShape> (*)(const OnnxNodeInputs&);

// The rule of the family `opType` belongs to; nullptr for an operator no rule reads.
OnnxShapeRule onnxShapeRule(const std::string& opType);

}  // namespace velomir

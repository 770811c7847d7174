/*
 * Fills one map, value name to element type and dims, in a single walk. Initializers go in first,
 * then the graph inputs, then the outputs of the nodes in graph order, and each node's rule is
 * handed this half-filled object to look its operands up. The walk therefore relies on a node
 * coming after the nodes that make its inputs.
 */
#include "Velomir/Onnx/OnnxShapes.hpp"

#include "Velomir/Onnx/OnnxShapeRules.hpp"

#include <algorithm>

namespace velomir {

bool OnnxShape::fullyKnown() const {
    return std::all_of(dims.begin(), dims.end(), [](const std::optional<std::int64_t>& d) { return d.has_value(); });
}

OnnxShapes::OnnxShapes(const OnnxGraph& graph, const std::map<std::string, OnnxShape>& inputs) : graph_(graph) {
    for (const auto& name : graph.initializerNames()) {
        const auto type = graph.initializerType(name);
        shapes_[name] = {type.elementType, *type.dims};
    }
    for (const auto& input : graph.inputs()) {
        // A graph input that is also an initializer keeps the initializer's type and dims, even
        // when the caller gave a shape for it.
        if (graph.isInitializer(input.name)) continue;
        if (const auto given = inputs.find(input.name); given != inputs.end()) {
            shapes_[input.name] = given->second;
        } else if (input.type && input.type->dims) {
            shapes_[input.name] = {input.type->elementType, *input.type->dims};
        } else {
            throw OnnxError("the graph input '" + input.name + "' declares no tensor shape");
        }
    }
    for (const auto& node : graph.nodes()) infer(node);
}

// The reference points into a std::map, so later insertions leave it valid.
const OnnxShape& OnnxShapes::of(const std::string& value) const {
    if (const auto found = shapes_.find(value); found != shapes_.end()) return found->second;
    throw OnnxError("no node makes the value '" + value + "'");
}

void OnnxShapes::set(const std::string& value, OnnxShape shape) {
    // An optional output that the node leaves out has an empty name and gets no entry.
    if (value.empty()) return;
    if (const auto recorded = graph_.recordedTypes().find(value); recorded != graph_.recordedTypes().end()) {
        const auto& type = recorded->second;
        if (type.dims) {
            if (type.dims->size() != shape.dims.size())
                throw OnnxError("the value '" + value + "' has rank " + std::to_string(shape.dims.size()) +
                                ", the file records rank " + std::to_string(type.dims->size()));
            // Both lists have the same length here, so k is valid in each. Example: inferred [1,
            // ?, 80] against recorded [1, 200, ?] is stored as [1, 200, 80].
            for (std::size_t k = 0; k < shape.dims.size(); ++k) {
                const auto& known = (*type.dims)[k];
                if (!known) continue;
                if (shape.dims[k] && *shape.dims[k] != *known)
                    throw OnnxError("the value '" + value + "' has size " + std::to_string(*shape.dims[k]) +
                                    " in dimension " + std::to_string(k) + ", the file records " + std::to_string(*known));
                shape.dims[k] = known;
            }
        }
    }
    shapes_[value] = std::move(shape);
}

void OnnxShapes::infer(const OnnxNode& node) {
    const auto rule = onnxShapeRule(node.opType);
    if (!rule) node.fail("no rule gives its output types");
    const auto outputs = rule(OnnxNodeInputs(node, graph_, *this));
    for (std::size_t k = 0; k < outputs.size() && k < node.outputs.size(); ++k) set(node.outputs[k], outputs[k]);
}

}  // namespace velomir

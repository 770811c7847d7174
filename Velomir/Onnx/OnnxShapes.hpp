#pragma once
// The element type and shape of every value of an ONNX graph, worked out node by node from the
// graph's inputs and initializers: a size is known where the graph fixes it (a weight's channels,
// a constant reshape) and unknown where it follows the inputs (the token count, the frames).
// Where the file records a value's type (value_info), a size it knows fills one left unknown
// here, and a disagreement between the two is an OnnxError. An operator without a rule, or one
// whose inputs do not fit it, is an OnnxError naming the node.
#include "Velomir/Onnx/OnnxGraph.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

using OnnxDims = std::vector<std::optional<std::int64_t>>;

struct OnnxShape {
    OnnxElementType elementType = OnnxElementType::float32;
    OnnxDims dims;
    bool fullyKnown() const;
};

class OnnxShapes {
public:
    // `inputs`: the shapes of the graph inputs (overriding what the graph declares for them).
    OnnxShapes(const OnnxGraph& graph, const std::map<std::string, OnnxShape>& inputs = {});

    bool has(const std::string& value) const { return shapes_.count(value) > 0; }
    // OnnxError for a value the graph does not make.
    const OnnxShape& of(const std::string& value) const;

private:
    // The node's output types by its family's rule (OnnxShapeRules.hpp).
    void infer(const OnnxNode& node);
    void set(const std::string& value, OnnxShape shape);

    const OnnxGraph& graph_;
    std::map<std::string, OnnxShape> shapes_;
};

}  // namespace velomir

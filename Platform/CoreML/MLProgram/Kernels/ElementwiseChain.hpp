#pragma once
// Elementwise float steps that the interpreter runs as one (CompiledFunction::fuseElementwiseChains):
// a tree of the vector loops' binary operations and functions of one element over a step's
// arguments ("x0", "x1", ...), of float32 or float16: a float16 step's values are rounded to half
// precision as it makes them, as its own kernel rounds them. The steps that make a value smaller
// than the result (a normalizer or a channel's scale worked out from the leaves) are made first,
// each over its own few values; then every step of the result's shape in one pass on all cores,
// those values and the leaves broadcasting to it, a block of each row at a time through every
// step while it is in the first-level cache, instead of one pass over memory a step (a vocoder's
// instance norm and snake activation: eight to twelve passes over tensors of megabytes). Each
// element takes the same float operations as the steps one after another would give it, so the
// results are the same bits either way.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace coreml::mlprogram {

struct ElementwiseChain {
    // What a step reads: argument "x<index>" (a leaf) or an earlier step's value.
    struct Operand {
        bool step = false;
        std::size_t index = 0;
    };
    struct Step {
        std::optional<FloatOperation> operation;  // a binary step, of `a` and `b`
        FloatFunction function = FloatFunction::relu;  // else a function of `a`
        FunctionParameters parameters = {};
        Operand a, b;
        bool roundsToHalf = false;  // the step's value is float16
    };
    std::size_t leaves = 0;
    std::vector<Step> steps;  // in order; the last one makes the result
};

Kernel elementwiseChainKernel(std::shared_ptr<const ElementwiseChain> chain);

// Binary float steps that all read one value and each a value of its own that broadcasts to it
// (attention's two position biases added to its queries), run as one step over the shared
// value, argument "x", and the others, "y0", "y1", ...: its results in their order, each element
// made as the step's own kernel makes it (CompiledFunction::fuseStepsOfOneOperand). One pass
// reads x once where each step would read it again, in one parallel region.
struct StepOfOneOperand {
    FloatOperation operation = FloatOperation::add;
    bool sharedFirst = true;    // x is the operation's first operand
    bool roundsToHalf = false;  // the step's value is float16
};
Kernel stepsOfOneOperandKernel(std::vector<StepOfOneOperand> steps);

}  // namespace coreml::mlprogram

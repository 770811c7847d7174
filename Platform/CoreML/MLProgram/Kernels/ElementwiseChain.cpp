#include "Platform/CoreML/MLProgram/Kernels/ElementwiseChain.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace coreml::mlprogram {
namespace {

using Operand = ElementwiseChain::Operand;

// combineFloats, beside combineFloatsToHalf.
using Combine = void (*)(FloatOperation, const float*, bool, const float*, bool, float*, std::size_t);
void combineFloatsUnrounded(FloatOperation operation, const float* a, bool aRepeated, const float* b, bool bRepeated, float* out,
                            std::size_t count) {
    combineFloats(operation, a, aRepeated, b, bRepeated, out, count);
}

// The elements of a row a block takes through every step: each step's block of 4 KB stays in the
// first-level cache for the steps that read it.
constexpr std::size_t kBlockElements = 1024;

DType typeOf(const ElementwiseChain::Step& step) { return step.roundsToHalf ? DType::float16 : DType::float32; }

// One step over whole values, as its own kernel computes it.
Tensor madeStep(const ElementwiseChain::Step& step, const Tensor& a, const Tensor* b, const OpInputs& op) {
    if (step.operation) {
        // A half-precision result is rounded and marked so as it is made.
        Tensor result = Tensor::uninitialized(typeOf(step), broadcastShapes(op, a.shape(), b->shape()));
        combineBroadcastFloats(*step.operation, a, *b, result);
        return result;
    }
    Tensor result = Tensor::uninitialized(typeOf(step), a.shape());
    const float* in = a.floats();
    float* out = result.mutableFloats();
    parallelFor(a.count(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        applyFloatFunction(step.function, in + begin, out + begin, end - begin, step.parameters);
        if (step.roundsToHalf) accelerate::roundToHalfPrecision({out + begin, end - begin});
    });
    if (step.roundsToHalf) result.markRoundedToHalf();
    return result;
}

// The whole chain in one pass over `shape`, which every step makes: row by row, a block of each
// row through every step, the last one's block written into the result.
Tensor inOnePass(const ElementwiseChain& chain, const std::vector<Tensor>& leaves, const std::vector<const Tensor*>& given,
                 const Shape& shape, const OpInputs& op) {
    // A leaf of the result's shape that nothing reads afterwards (one of the op's own, `given`)
    // may take the result: each element is written after every step has read it there.
    const auto givenEnd = leaves.begin() + std::ptrdiff_t(given.size());
    const auto whole = std::find_if(leaves.begin(), givenEnd, [&](const Tensor& leaf) { return leaf.shape() == shape; });
    const DType type = typeOf(chain.steps.back());
    Tensor result = whole != givenEnd ? op.resultOver(*given[std::size_t(whole - leaves.begin())], type)
                                      : Tensor::uninitialized(type, shape);
    std::vector<Shape> shapes;
    std::vector<const float*> data;
    for (const Tensor& leaf : leaves) shapes.push_back(leaf.shape()), data.push_back(leaf.floats());
    float* const out = result.mutableFloats();
    const std::size_t last = chain.steps.size() - 1;
    forEachBroadcastRowOf(shape, shapes, [&](const BroadcastRowOf& row) {
        thread_local std::vector<float> blocks;
        blocks.resize(std::max(blocks.size(), chain.steps.size() * kBlockElements));
        for (std::size_t done = 0; done < row.length; done += kBlockElements) {
            const std::size_t length = std::min(kBlockElements, row.length - done);
            // An operand's block: a step's, or a leaf's elements (one repeated where it broadcasts).
            const auto block = [&](const Operand& operand, bool& repeated) -> const float* {
                repeated = !operand.step && row.steps[operand.index] == 0;
                if (operand.step) return blocks.data() + operand.index * kBlockElements;
                return data[operand.index] + row.offsets[operand.index] + (repeated ? 0 : done);
            };
            for (std::size_t s = 0; s <= last; ++s) {
                const ElementwiseChain::Step& step = chain.steps[s];
                float* to = s == last ? out + row.out + done : blocks.data() + s * kBlockElements;
                bool aRepeated = false, bRepeated = false;
                const float* a = block(step.a, aRepeated);
                if (step.operation) {
                    const float* b = block(step.b, bRepeated);
                    if (step.roundsToHalf) combineFloatsToHalf(*step.operation, a, aRepeated, b, bRepeated, to, length);
                    else combineFloats(*step.operation, a, aRepeated, b, bRepeated, to, length);
                    continue;
                }
                applyFloatFunction(step.function, a, to, length, step.parameters);
                if (step.roundsToHalf) accelerate::roundToHalfPrecision({to, length});
            }
        }
    });
    if (type == DType::float16) result.markRoundedToHalf();
    return result;
}

}  // namespace

Kernel elementwiseChainKernel(std::shared_ptr<const ElementwiseChain> chain) {
    return [chain](const OpInputs& op) {
        std::vector<const Tensor*> given;
        std::vector<Tensor> leaves;
        for (std::size_t k = 0; k < chain->leaves; ++k) {
            given.push_back(&op.tensor("x" + std::to_string(k)));
            leaves.push_back(asFloats(*given.back()));
        }
        // Every step's shape. The steps of a smaller shape than the result's (a normalizer or a
        // channel's scale worked out in the chain: a step's shape is its operands' broadcast, so
        // they read only leaves and one another) are made first over their own values; the others
        // run in one pass of the result's shape, reading those values as leaves that broadcast.
        std::vector<Shape> shapes;
        const auto shapeOf = [&](const Operand& operand) -> const Shape& {
            return operand.step ? shapes[operand.index] : leaves[operand.index].shape();
        };
        for (const auto& step : chain->steps)
            shapes.push_back(step.operation ? broadcastShapes(op, shapeOf(step.a), shapeOf(step.b)) : shapeOf(step.a));
        ElementwiseChain onePass;
        std::vector<Operand> movedTo;  // where each step's value is read in onePass
        const auto moved = [&](const Operand& operand) { return operand.step ? movedTo[operand.index] : operand; };
        for (std::size_t s = 0; s < chain->steps.size(); ++s) {
            ElementwiseChain::Step step = chain->steps[s];
            step.a = moved(step.a), step.b = moved(step.b);
            if (shapes[s] == shapes.back()) {
                onePass.steps.push_back(step);
                movedTo.push_back({true, onePass.steps.size() - 1});
                continue;
            }
            if (step.a.step || (step.operation && step.b.step)) throw std::logic_error("a step smaller than its chain's result reads a larger one");
            leaves.push_back(madeStep(step, leaves[step.a.index], step.operation ? &leaves[step.b.index] : nullptr, op));
            movedTo.push_back({false, leaves.size() - 1});
        }
        onePass.leaves = leaves.size();
        return std::vector<Tensor>{inOnePass(onePass, leaves, given, shapes.back(), op)};
    };
}

Kernel stepsOfOneOperandKernel(std::vector<StepOfOneOperand> steps) {
    return [steps = std::move(steps)](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        std::vector<Tensor> others;
        std::vector<Shape> shapes{x.shape()};
        std::vector<Tensor> results;
        bool alike = true;  // every result of x's shape
        for (std::size_t k = 0; k < steps.size(); ++k) {
            others.push_back(asFloats(op.tensor("y" + std::to_string(k))));
            shapes.push_back(others.back().shape());
            const Shape shape = broadcastShapes(op, x.shape(), others.back().shape());
            alike = alike && shape == x.shape();
            results.push_back(Tensor::uninitialized(steps[k].roundsToHalf ? DType::float16 : DType::float32, shape));
        }
        if (!alike) {
            // Each step over its own shape, as its kernel would run it.
            for (std::size_t k = 0; k < steps.size(); ++k)
                combineBroadcastFloats(steps[k].operation, steps[k].sharedFirst ? x : others[k], steps[k].sharedFirst ? others[k] : x,
                                       results[k]);
            return results;
        }
        std::vector<float*> outs;
        for (Tensor& result : results) outs.push_back(result.mutableFloats());
        const float* shared = x.floats();
        forEachBroadcastRowOf(x.shape(), shapes, [&](const BroadcastRowOf& row) {
            const float* a = shared + row.offsets[0];
            for (std::size_t k = 0; k < steps.size(); ++k) {
                const float* b = others[k].floats() + row.offsets[k + 1];
                const bool bRepeated = row.steps[k + 1] == 0;
                float* to = outs[k] + row.out;
                const Combine combine = steps[k].roundsToHalf ? Combine(combineFloatsToHalf) : combineFloatsUnrounded;
                if (steps[k].sharedFirst) combine(steps[k].operation, a, false, b, bRepeated, to, row.length);
                else combine(steps[k].operation, b, bRepeated, a, false, to, row.length);
            }
        });
        for (std::size_t k = 0; k < steps.size(); ++k)
            if (steps[k].roundsToHalf) results[k].markRoundedToHalf();
        return results;
    };
}

}  // namespace coreml::mlprogram

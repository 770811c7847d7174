// Activations applied element by element, those with a parameter per channel, and the softmax
// family. The common ones compute in float in the vector loops, the rest in double; each gives
// float.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Kernels/ElementwiseMap.hpp"
#include "Platform/CoreML/MLProgram/Kernels/Softmax.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace coreml::mlprogram {
namespace {

// function(x, alpha) with the required scalar alpha.
Kernel withAlpha(double (*function)(double, double)) {
    return [function](const OpInputs& op) {
        const double alpha = op.real("alpha");
        return mapFloats(op, op.tensor("x"), [&](double value) { return function(value, alpha); });
    };
}

// The vector loop's function of x with the required scalar alpha (and beta when `withBeta`).
Kernel withParameters(FloatFunction function, bool withBeta) {
    return [function, withBeta](const OpInputs& op) {
        const FunctionParameters parameters{.alpha = static_cast<float>(op.real("alpha")),
                                            .beta = withBeta ? static_cast<float>(op.real("beta")) : 0.0f};
        return mapFloats(op, op.tensor("x"), function, parameters);
    };
}

// function(x, alpha, beta) with the required scalars alpha and beta.
Kernel withAlphaAndBeta(double (*function)(double, double, double)) {
    return [function](const OpInputs& op) {
        const double alpha = op.real("alpha"), beta = op.real("beta");
        return mapFloats(op, op.tensor("x"), [&](double value) { return function(value, alpha, beta); });
    };
}

// log(1 + e^x), without overflow for large x.
double softplus(double x) { return std::log1p(std::exp(-std::fabs(x))) + std::fmax(x, 0.0); }

std::vector<Tensor> gelu(const OpInputs& op) {
    const auto mode = op.text("mode", "EXACT");
    const Tensor& x = op.tensor("x");
    if (mode == "EXACT") return mapFloats(op, x, FloatFunction::geluExact);
    if (mode == "TANH_APPROXIMATION") return mapFloats(op, x, FloatFunction::geluTanh);
    if (mode == "SIGMOID_APPROXIMATION") return mapFloats(op, x, FloatFunction::geluSigmoid);
    op.fail("unknown mode \"" + mode + "\".");
}

// The parameter `name` with one value per channel of x (its axis 1; x has rank 3 or more).
Tensor channelParameter(const OpInputs& op, const std::string& name, const Tensor& x) {
    const Tensor parameter = asFloats(op.tensor(name));
    if (x.rank() < 3) op.fail("x has rank " + std::to_string(x.rank()) + "; it needs rank 3 or more.");
    if (parameter.rank() != 1 || parameter.shape()[0] != x.shape()[1])
        op.fail(name + " of shape " + shapeText(parameter.shape()) + " does not match the " +
                std::to_string(x.shape()[1]) + " channels of x.");
    return parameter;
}

// function(x[i], c) for every element, c the channel (the index along axis 1) it lies in.
template <typename Function> std::vector<Tensor> mapChannels(const OpInputs& op, const Tensor& x, Function function) {
    const AxisSplit split = splitAt(x.shape(), 1);
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const std::size_t rows = split.outer * split.extent;
    parallelFor(rows, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(1, split.inner)),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t row = begin; row < end; ++row) {
                        const std::size_t channel = row % split.extent;
                        for (std::size_t i = row * split.inner; i < (row + 1) * split.inner; ++i)
                            out[i] = static_cast<float>(function(double(in[i]), channel));
                    }
                });
    return {result};
}

// x where it is positive, else alpha[c] × x.
std::vector<Tensor> prelu(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor alpha = channelParameter(op, "alpha", x);
    const float* slopes = alpha.floats();
    return mapChannels(op, x, [slopes](double value, std::size_t c) { return value > 0 ? value : slopes[c] * value; });
}

// alpha[c] × log(1 + e^(beta[c] × x)).
std::vector<Tensor> softplusParametric(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor alpha = channelParameter(op, "alpha", x), beta = channelParameter(op, "beta", x);
    const float *scales = alpha.floats(), *slopes = beta.floats();
    return mapChannels(op, x, [&](double value, std::size_t c) { return scales[c] * softplus(slopes[c] * value); });
}

// The integers of a shape value as a shape.
Shape shapeValue(const Tensor& value) {
    Shape shape;
    for (std::size_t i = 0; i < value.count(); ++i) shape.push_back(static_cast<std::int64_t>(value.number(i)));
    return shape;
}

// An elementwise step folded into a softmax (kFoldedTermPrefix): its operation and its other
// operand, broadcast to the softmax's rows; or attention's position scores [..., T, 2T − 1] read
// through the relative shift (kFoldedShiftedSuffix), row i from place T − 1 − i, once the shapes
// its steps would have made are the shift's.
class FoldedTerm {
public:
    FoldedTerm(const OpInputs& op, FloatOperation operation, const std::string& name, const Shape& rows)
        : operation_(operation),
          operand_(asFloats(op.has(name) ? op.tensor(name) : op.tensor(name + kFoldedShiftedSuffix))) {
        if (!op.has(name)) {
            const Shape& scores = operand_.shape();
            const std::int64_t frames = rows.empty() ? 0 : rows.back();
            Shape lead(scores.begin(), scores.end() - std::min<std::size_t>(2, scores.size()));
            const auto with = [&](std::int64_t a, std::int64_t b) {
                Shape shape = lead;
                shape.push_back(a), shape.push_back(b);
                return shape;
            };
            const auto shapes = op.tensors(name + kFoldedShiftShapesSuffix);
            if (scores.size() != rows.size() || rows.size() < 2 || rows[rows.size() - 2] != frames ||
                scores != with(frames, 2 * frames - 1) || shapes.size() != 3 || shapeValue(*shapes[0]) != with(2 * frames, frames) ||
                shapeValue(*shapes[1]) != with(frames, 2 * frames - 1) || shapeValue(*shapes[2]) != with(frames, frames))
                op.fail("the position scores " + shapeText(scores) + " folded in are not shifted to rows of " + shapeText(rows) + ".");
            shiftedRows_ = static_cast<std::size_t>(frames);
        }
        const Shape& shape = operand_.shape();
        if (shape.size() > rows.size() || rows.empty())
            op.fail("the folded " + name + " " + shapeText(shape) + " does not broadcast to " + shapeText(rows) + ".");
        const std::size_t offset = rows.size() - shape.size();
        const auto dense = denseStridesOf(shape);
        for (std::size_t axis = 0; axis + 1 < rows.size(); ++axis) {
            const std::int64_t size = axis < offset ? 1 : shape[axis - offset];
            if (size != 1 && size != rows[axis])
                op.fail("the folded " + name + " " + shapeText(shape) + " does not broadcast to " + shapeText(rows) + ".");
            extents_.push_back(static_cast<std::size_t>(rows[axis]));
            strides_.push_back(size == 1 ? 0 : static_cast<std::size_t>(dense[axis - offset]));
        }
        const std::int64_t last = shape.empty() ? 1 : shape.back();
        if (!shiftedRows_ && last != 1 && last != rows.back())
            op.fail("the folded " + name + " " + shapeText(shape) + " does not broadcast to " + shapeText(rows) + ".");
        repeated_ = !shiftedRows_ && last == 1;
    }

    // out = in `operation` the operand's values for row `row` (its elements in row-major order
    // of the softmax's leading axes), `extent` of them, rounded to half precision as they are
    // made with `roundToHalf`.
    void combine(std::size_t row, const float* in, float* out, std::size_t extent, bool roundToHalf) const {
        if (roundToHalf) combineFloatsToHalf(operation_, in, false, valuesOf(row), repeated_, out, extent);
        else combineFloats(operation_, in, false, valuesOf(row), repeated_, out, extent);
    }

    // Asks for the operand's values for row `row` ahead of their use.
    void prefetch(std::size_t row, std::size_t extent) const { prefetchFloats(valuesOf(row), repeated_ ? 1 : extent); }

private:
    // Where the operand's values for row `row` start (its one value, when repeated).
    const float* valuesOf(std::size_t row) const {
        std::size_t at = shiftedRows_ ? shiftedRows_ - 1 - row % shiftedRows_ : 0;
        for (std::size_t axis = extents_.size(); axis-- > 0;) {
            at += row % extents_[axis] * strides_[axis];
            row /= extents_[axis];
        }
        return operand_.floats() + at;
    }

    FloatOperation operation_;
    Tensor operand_;
    std::vector<std::size_t> extents_, strides_;  // of the softmax's leading axes; 0 where broadcast
    bool repeated_ = false;                       // one value a row
    std::size_t shiftedRows_ = 0;                 // T of shifted position scores, else 0
};

// The terms folded into a softmax over x, innermost first.
std::vector<FoldedTerm> foldedTerms(const OpInputs& op, const Shape& shape) {
    static const std::pair<const char*, FloatOperation> kOperations[] = {
        {"add", FloatOperation::add}, {"sub", FloatOperation::sub}, {"mul", FloatOperation::mul}};
    std::vector<FoldedTerm> terms;
    for (bool found = true; found;) {
        found = false;
        for (const auto& [suffix, operation] : kOperations) {
            const std::string name = kFoldedTermPrefix + std::to_string(terms.size()) + "_" + suffix;
            if (!op.has(name) && !op.has(name + kFoldedShiftedSuffix)) continue;
            terms.emplace_back(op, operation, name, shape);
            found = true;
            break;
        }
    }
    return terms;
}

// Softmax (or its logarithm) along one axis, computed stably from the maximum. The elementwise
// steps folded in before it (foldElementwiseIntoSoftmax) make each row as they would have, in
// the result's type, as the row is taken.
Kernel softmax(bool logarithm) {
    return [logarithm](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        const auto axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
        Tensor result = Tensor::uninitialized(floatingResultType(op), x.shape());
        const bool half = result.dtype() == DType::float16;
        const std::vector<FoldedTerm> terms = foldedTerms(op, x.shape());
        if (terms.empty()) {
            softmaxAlongAxis(x.floats(), result.mutableFloats(), splitAt(x.shape(), axis), logarithm, half);
        } else {
            if (axis + 1 != x.rank()) op.fail("folds the steps before it only along its last axis.");
            const std::size_t extent = static_cast<std::size_t>(x.shape().back());
            const std::size_t rows = extent ? x.count() / extent : 0;
            const auto input = [&](std::size_t row, float* out) {
                // The next row's operands are asked for while this one is made: attention's rows
                // of 188 read three operands' rows, cold in the caches, and each one's wait for
                // memory took as long as its arithmetic.
                if (row + 1 < rows) {
                    prefetchFloats(x.floats() + (row + 1) * extent, extent);
                    for (const FoldedTerm& term : terms) term.prefetch(row + 1, extent);
                }
                const float* from = x.floats() + row * extent;
                for (const FoldedTerm& term : terms) {
                    term.combine(row, from, out, extent, half);
                    from = out;
                }
            };
            softmaxOfRows(input, result.mutableFloats(), rows, extent, logarithm, half);
        }
        if (half) result.markRoundedToHalf();
        return std::vector<Tensor>{result};
    };
}

}  // namespace

void addActivationKernels(KernelTable& table) {
    // Comparisons written so that not-a-number passes through, as numpy's maximum and minimum do.
    table["relu"] = unaryKernel(FloatFunction::relu);
    table["relu6"] = unaryKernel(FloatFunction::relu6);
    table["elu"] = withAlpha([](double x, double alpha) { return x > 0 ? x : alpha * std::expm1(x); });
    table["leaky_relu"] = withParameters(FloatFunction::leakyRelu, false);
    table["thresholded_relu"] = withAlpha([](double x, double alpha) { return x < alpha ? 0.0 : x; });
    // min(beta, x) for x >= 0, else min(beta, alpha × x).
    table["clamped_relu"] = withAlphaAndBeta([](double x, double alpha, double beta) {
        const double slope = x >= 0 ? x : alpha * x;
        return slope > beta ? beta : slope;
    });
    table["linear_activation"] = withParameters(FloatFunction::linear, true);
    table["scaled_tanh"] = withParameters(FloatFunction::scaledTanh, true);
    table["sigmoid_hard"] = withAlphaAndBeta([](double x, double alpha, double beta) {
        const double line = alpha * x + beta;
        return line < 0 ? 0.0 : line > 1 ? 1.0 : line;
    });
    table["prelu"] = prelu;
    table["sigmoid"] = unaryKernel(FloatFunction::sigmoid);
    table["tanh"] = unaryKernel(FloatFunction::tanh);
    table["silu"] = unaryKernel(FloatFunction::silu);
    table["softplus"] = unaryKernel(softplus);
    table["softplus_parametric"] = softplusParametric;
    table["softsign"] = unaryKernel(FloatFunction::softsign);
    table["gelu"] = gelu;
    table["softmax"] = softmax(false);
    table["log_softmax"] = softmax(true);
}

}  // namespace coreml::mlprogram

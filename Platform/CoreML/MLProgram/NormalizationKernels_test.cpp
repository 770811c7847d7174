// The normalizations against float64 references written from their definitions: layer_norm
// (mean and population variance over the named axes, all when none are, gamma and beta shaped
// like those axes), instance_norm (over each channel's spatial axes, per-channel gamma and beta),
// batch_norm (given per-channel mean and variance), l2_norm (each block of the last three axes
// over √(Σx² + ε)) and local_response_norm (x over (k + α/size · Σx²)^β, the sum across the
// channels from size/2 before to (size − 1)/2 after). Small inputs make the default epsilons show.
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using namespace testing;

// One normalization to describe and to compute by reference. An unset axes or epsilon is left out
// of the described operation, so the kernel's own default is what gets tested.
struct NormCase {
    const char* name;
    const char* op;
    Shape x;
    std::optional<std::vector<std::int64_t>> axes{};  // layer_norm
    bool gamma = false, beta = false;
    std::optional<double> epsilon{};
    double scale = 1;  // of the inputs
};

// Makes a std::string so that == compares the text; comparing the const char* members would
// compare addresses.
std::string opOf(const NormCase& c) { return c.op; }

// Marks the axes whose elements share one mean or sum. For batch_norm none is marked, because its
// statistics are given and not gathered from x.
std::vector<bool> normalizedAxes(const NormCase& c) {
    const auto rank = static_cast<std::int64_t>(c.x.size());
    std::vector<bool> normalized(c.x.size(), false);
    if (opOf(c) == "layer_norm") {
        // Negative axes count from the end: -1 in rank 3 becomes 2.
        if (!c.axes) normalized.assign(c.x.size(), true);
        else
            for (auto axis : *c.axes) normalized[static_cast<std::size_t>(axis < 0 ? axis + rank : axis)] = true;
    } else if (opOf(c) == "instance_norm") {
        for (std::size_t k = 2; k < c.x.size(); ++k) normalized[k] = true;
    } else if (opOf(c) == "l2_norm") {
        // Needs rank 3 or more, since the unsigned subtraction would wrap below that. The rank 2
        // fault case doesn't come here, because parameterShape returns early for l2_norm.
        for (std::size_t k = c.x.size() - 3; k < c.x.size(); ++k) normalized[k] = true;
    }
    return normalized;
}

// The shape of gamma and beta: the normalized axes' for layer_norm, one per channel otherwise.
Shape parameterShape(const NormCase& c) {
    if (opOf(c) != "layer_norm") return {c.x[1]};
    Shape shape;
    const auto normalized = normalizedAxes(c);
    // Keeps the axes in x's order, even when they are apart: axes {0, 2} of [2, 3, 4] give [2, 4].
    for (std::size_t k = 0; k < c.x.size(); ++k)
        if (normalized[k]) shape.push_back(c.x[k]);
    return shape;
}

// The numbers behind one case. All five are drawn whatever the operation; describeNorm and
// reference must then pick the same ones for the two sides to agree.
struct NormalizationOperands {
    std::vector<double> x, gamma, beta, mean, variance;
};

// Each operand has its own seed, so a kernel that mixes up two of them, such as gamma and beta,
// gets different numbers. The variance is kept positive and follows the square of the inputs'
// scale: for scale 0.01 it lies between 1e-5 and 1e-4, close enough to the default epsilon of 1e-5
// for that to matter.
NormalizationOperands operandsOf(const NormCase& c, DType type) {
    const std::size_t parameters = elementCount(parameterShape(c));
    return {sampleValues(elementCount(c.x), 1, type, -c.scale, c.scale), sampleValues(parameters, 2, type),
            sampleValues(parameters, 3, type), sampleValues(parameters, 4, type, -c.scale, c.scale),
            sampleValues(parameters, 5, type, 0.1 * c.scale * c.scale, c.scale * c.scale)};
}

// Computes the expected output in double for all four operations. It first gives each element a
// group, a place in it and a channel, then gathers sums per group, then combines them by each
// operation's formula. Working from indices rather than contiguous rows lets it handle normalized
// axes that are apart.
std::vector<double> reference(const NormCase& c, const NormalizationOperands& v) {
    const auto normalized = normalizedAxes(c);
    const double defaultEpsilon = opOf(c) == "l2_norm" ? 1e-6 : 1e-5;
    const double epsilon = c.epsilon.value_or(defaultEpsilon);
    // For each element: its group (the other axes' position) and its place within the group.
    std::vector<std::size_t> groupOf(v.x.size()), placeOf(v.x.size()), channelOf(v.x.size());
    std::size_t groups = 1;
    for (std::size_t i = 0; i < v.x.size(); ++i) {
        // Peels the flat index into coordinates, last axis first, building two row-major numbers:
        // one from the normalized axes, one from the others. For [2, 3, 4] with axes {0, 2},
        // element 17 has coordinates (1, 1, 1), so its place is 1 + 1 * 4 = 5 and its group is 1.
        std::size_t rest = i, group = 0, place = 0, groupStride = 1, placeStride = 1;
        for (std::size_t k = c.x.size(); k-- > 0;) {
            const auto size = static_cast<std::size_t>(c.x[k]);
            const std::size_t at = rest % size;
            rest /= size;
            if (k == 1) channelOf[i] = at;
            if (normalized[k]) {
                place += at * placeStride;
                placeStride *= size;
            } else {
                group += at * groupStride;
                groupStride *= size;
            }
        }
        groupOf[i] = group;
        placeOf[i] = place;
        // After the walk groupStride is the product of the axes left out of the normalization, the
        // same for each element: 3 in the example above.
        groups = groupStride;
    }
    std::vector<double> sum(groups, 0), squares(groups, 0), deviations(groups, 0), count(groups, 0);
    for (std::size_t i = 0; i < v.x.size(); ++i) {
        sum[groupOf[i]] += v.x[i];
        squares[groupOf[i]] += v.x[i] * v.x[i];
        ++count[groupOf[i]];
    }
    // Deviations need a pass of their own, since a group's mean is known only once all its
    // elements have been added.
    for (std::size_t i = 0; i < v.x.size(); ++i) {
        const double mean = sum[groupOf[i]] / count[groupOf[i]];
        deviations[groupOf[i]] += (v.x[i] - mean) * (v.x[i] - mean);
    }
    std::vector<double> out(v.x.size());
    for (std::size_t i = 0; i < v.x.size(); ++i) {
        const std::size_t g = groupOf[i];
        // Layer_norm's parameters follow the position inside the group, flattened in the order
        // parameterShape lists the axes; the others go by the coordinate on axis 1.
        const std::size_t parameter = opOf(c) == "layer_norm" ? placeOf[i] : channelOf[i];
        const double gamma = c.gamma ? v.gamma[parameter] : 1, beta = c.beta ? v.beta[parameter] : 0;
        double value = 0;
        // l2_norm divides by the root of the plain sum of squares: no mean is subtracted and the
        // sum is not divided by the count.
        if (opOf(c) == "l2_norm") value = v.x[i] / std::sqrt(squares[g] + epsilon);
        else if (opOf(c) == "batch_norm") value = (v.x[i] - v.mean[parameter]) / std::sqrt(v.variance[parameter] + epsilon);
        else value = (v.x[i] - sum[g] / count[g]) / std::sqrt(deviations[g] / count[g] + epsilon);
        out[i] = value * gamma + beta;
    }
    return out;
}

// Builds the function holding the one operation. The gamma shape is passed separately from the
// case so that the fault test can declare a wrong one. The lambda captures by value because it
// runs after this call has returned.
Description describeNorm(const NormCase& c, DType dtype, const NormalizationOperands& v, const Shape& gammaShape) {
    return [c, dtype, v, gammaShape](BundleBuilder& b) {
        const auto type = builderTypeOf(dtype);
        // Only x is an input of the function; the other operands are constants, which is the form
        // in which a kernel may prepare them once.
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", type, c.x)}};
        if (c.axes) arguments.push_back({"axes", b.integers("axes", *c.axes)});
        if (opOf(c) == "batch_norm") {
            arguments.push_back({"mean", b.constant("mean", type, {c.x[1]}, v.mean)});
            arguments.push_back({"variance", b.constant("variance", type, {c.x[1]}, v.variance)});
        }
        if (c.gamma) arguments.push_back({"gamma", b.constant("gamma", type, gammaShape, v.gamma)});
        if (c.beta) arguments.push_back({"beta", b.constant("beta", type, gammaShape, v.beta)});
        if (c.epsilon) arguments.push_back({"epsilon", b.real("epsilon", *c.epsilon, type)});
        b.output(b.op(c.op, arguments, {"z", type, c.x}));
    };
}

// The small scales make a wrong default epsilon visible. For l2_norm, 24 inputs within 2e-4 have
// squares adding up to at most 24 * 4e-8 = 9.6e-7, about the size of its default 1e-6, so the
// epsilon changes the result greatly.
TEST(NormalizationKernels, MatchTheReference) {
    const std::vector<NormCase> cases{
        {"layer_norm over every axis when none are named", "layer_norm", {2, 3, 4}, std::nullopt, false, false, {}, 0.01},
        {"layer_norm over the last axis, gamma, beta, epsilon", "layer_norm", {2, 3, 4}, std::vector<std::int64_t>{-1}, true, true, 0.1},
        {"layer_norm over two axes apart, gamma shaped like them", "layer_norm", {2, 3, 4}, std::vector<std::int64_t>{0, 2}, true, true},
        {"instance_norm, defaults", "instance_norm", {2, 3, 5}, std::nullopt, false, false, {}, 0.01},
        {"instance_norm 2-D, gamma, beta, epsilon", "instance_norm", {2, 2, 3, 4}, std::nullopt, true, true, 1e-3},
        {"batch_norm, defaults", "batch_norm", {2, 3, 4}, std::nullopt, false, false, {}, 0.01},
        {"batch_norm 2-D, gamma, beta, epsilon", "batch_norm", {2, 3, 2, 2}, std::nullopt, true, true, 0.5},
        {"l2_norm of rank 3: one block, default epsilon", "l2_norm", {2, 3, 4}, std::nullopt, false, false, {}, 2e-4},
        {"l2_norm of rank 5: a block per leading position, epsilon", "l2_norm", {2, 2, 2, 3, 2}, std::nullopt, false, false, 0.5},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            // Operands are drawn anew for each precision, and the same v feeds both the described
            // function and the reference.
            const NormalizationOperands v = operandsOf(c, precision.dtype);
            results.push_back({std::string(c.name) + ", " + precision.name, describeNorm(c, precision.dtype, v, parameterShape(c)),
                               {{"x", floatTensor(c.x, v.x, precision.dtype)}}, c.x, reference(c, v), precision.tolerance});
        }
    expectResults(results);
}

// Each case breaks one rule and expects the message to name the operation and the cause. The
// reference is not computed here, since no result is expected.
TEST(NormalizationKernels, FaultsNameTheOperationAndTheCause) {
    struct Case {
        NormCase norm;
        Shape gammaShape;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"layer_norm gamma of another shape", "layer_norm", {2, 3}, std::vector<std::int64_t>{-1}, true}, {2}, "gamma must have shape [3], not [2]"},
        {{"layer_norm gamma of the same count, another shape", "layer_norm", {2, 3, 4}, std::vector<std::int64_t>{1, 2}, true}, {12}, "gamma must have shape [3, 4], not [12]"},
        {{"layer_norm axis outside x", "layer_norm", {2, 3}, std::vector<std::int64_t>{2}}, {}, "axis 2 is outside a tensor of rank 2"},
        {{"instance_norm without spatial axes", "instance_norm", {2, 3}}, {}, "x must be [N, C] followed by spatial axes"},
        {{"instance_norm beta for other channels", "instance_norm", {1, 3, 4}, std::nullopt, false, true}, {2}, "beta must have one value per channel"},
        {{"l2_norm of rank 2", "l2_norm", {3, 4}}, {}, "x must have rank 3 or more"},
    };
    std::vector<FaultCase> faults;
    for (const auto& [c, gammaShape, message] : cases) {
        NormalizationOperands v = operandsOf(c, DType::float32);
        // operandsOf sizes gamma and beta for the valid shape, so they are replaced with as many
        // ones as the wrong shape holds. Otherwise the constant's values would not fit its
        // declared shape, and the fault might not come from the kernel.
        v.gamma = v.beta = std::vector<double>(elementCount(gammaShape), 1);
        faults.push_back({c.name, describeNorm(c, DType::float32, v, gammaShape), {{"x", floatTensor(c.x, v.x)}}, c.op, message});
    }
    expectFaults(faults);
}

// Parameters a step makes from its constants are kept from its first prediction; ones made in
// the prediction (here the function's inputs) are read anew every time.
TEST(NormalizationKernels, ParametersGivenByThePredictionAreReadEachTime) {
    // Both runs use the same function object, so a gamma kept from the first run would make the
    // second repeat its output. The first run's gamma of ones gives the plain normalized values,
    // which the second must return multiplied by 2 and -3.
    for (const char* op : {"layer_norm", "batch_norm"}) {
        SCOPED_TRACE(op);
        const bool layer = std::string(op) == "layer_norm";
        const DescribedFunction function(
            [&](BundleBuilder& b) {
                std::vector<mlbundle::Arg> arguments{{"x", b.input("x", mlbundle::DataType::float32, {1, 2, 2})},
                                                     {"gamma", b.input("gamma", mlbundle::DataType::float32, {2})}};
                if (layer) arguments.push_back({"axes", b.integers("axes", {-1})});
                else {
                    // Mean 0 and variance 1 leave batch_norm's output close to x before gamma,
                    // differing only by the epsilon.
                    arguments.push_back({"mean", b.constant("mean", mlbundle::DataType::float32, {2}, {0, 0})});
                    arguments.push_back({"variance", b.constant("variance", mlbundle::DataType::float32, {2}, {1, 1})});
                }
                b.output(b.op(op, arguments, {"z", mlbundle::DataType::float32, {1, 2, 2}}));
            },
            bothOpsets().back());
        const Tensor x = floatTensor({1, 2, 2}, {1, 3, -2, 2});
        const Tensor once = function.run({{"x", x}, {"gamma", floatTensor({2}, {1, 1})}}).at("z");
        const Tensor scaled = function.run({{"x", x}, {"gamma", floatTensor({2}, {2, -3})}}).at("z");
        // Elements 1 and 2 tell the layouts apart: layer_norm multiplies them by -3 and 2,
        // batch_norm by 2 and -3. No normalized value is zero here, so a wrong factor shows in
        // each element.
        for (std::size_t i = 0; i < 4; ++i) {
            // layer_norm's gamma goes by the last axis, batch_norm's by the channel (axis 1).
            const float gamma = (layer ? i % 2 : i / 2) == 0 ? 2.0f : -3.0f;
            EXPECT_FLOAT_EQ(scaled.floats()[i], gamma * once.floats()[i]) << i;
        }
    }
}

// One local_response_norm to check. The size is always passed, while an unset alpha, beta or k is
// left out to test the kernel's default.
struct LrnCase {
    const char* name;
    Shape x;
    std::int64_t size;
    std::optional<double> alpha{}, beta{}, k{};
    double scale = 1;  // of the inputs
};

// Sums the window afresh for each element instead of sliding it, which is slow but leaves no
// running total to drift. The fallback values must equal the kernel's defaults, because
// describeLrn leaves out the same unset arguments.
std::vector<double> referenceLrn(const LrnCase& c, const std::vector<double>& x) {
    const double alpha = c.alpha.value_or(1e-4), beta = c.beta.value_or(0.75), k = c.k.value_or(1);
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        auto index = indexOf(i, c.x);
        const std::int64_t channel = index[1];
        double squares = 0;
        // Integer division places the window: size 3 covers channels c - 1 to c + 1, size 2 covers
        // c - 1 and c, and size 4 covers c - 2 to c + 1.
        for (std::int64_t j = channel - c.size / 2; j <= channel + (c.size - 1) / 2; ++j) {
            // Channels outside x add nothing, yet the divisor below stays the full size. A window
            // of 7 over 3 channels takes in all three for each channel and still divides alpha by
            // 7.
            if (j < 0 || j >= c.x[1]) continue;
            // Only the channel coordinate moves; the batch and spatial coordinates stay those of
            // element i.
            index[1] = j;
            squares += x[flatOf(index, c.x)] * x[flatOf(index, c.x)];
        }
        out[i] = x[i] / std::pow(k + alpha / double(c.size) * squares, beta);
    }
    return out;
}

// Like describeNorm, captures by value for a later call. Alpha, beta and k are given in x's type,
// the size as an integer.
Description describeLrn(const LrnCase& c, DType dtype) {
    return [c, dtype](BundleBuilder& b) {
        const auto type = builderTypeOf(dtype);
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", type, c.x)}, {"size", b.integer("size", c.size)}};
        if (c.alpha) arguments.push_back({"alpha", b.real("alpha", *c.alpha, type)});
        if (c.beta) arguments.push_back({"beta", b.real("beta", *c.beta, type)});
        if (c.k) arguments.push_back({"k", b.real("k", *c.k, type)});
        b.output(b.op("local_response_norm", arguments, {"z", type, c.x}));
    };
}

// With the defaults and inputs within 30, three squares of at most 900 add up to 1e-4 / 3 * 2700 =
// 0.09 to k = 1. Inputs within 1 would add at most 1e-4, too little to reveal much about the
// window.
TEST(NormalizationKernels, LocalResponseNormMatchesTheReference) {
    // Large inputs and alpha make the sum of squares matter against k.
    const std::vector<LrnCase> cases{
        {"defaults, an odd window", {2, 5, 3}, 3, {}, {}, {}, 30},
        {"an even window reaches one channel further back", {1, 4, 2, 2}, 2, 0.5, 1.0, 2.0, 3},
        {"a window wider than the channels", {1, 3, 4}, 7, 0.3, 0.5, 1.5, 2},
        {"rank 5", {1, 4, 2, 1, 3}, 3, 0.2, {}, {}, 2},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            const auto x = sampleValues(elementCount(c.x), 6, precision.dtype, -c.scale, c.scale);
            results.push_back({std::string(c.name) + ", " + precision.name, describeLrn(c, precision.dtype),
                               {{"x", floatTensor(c.x, x, precision.dtype)}}, c.x, referenceLrn(c, x), precision.tolerance});
        }
    // By hand, channels 1, 5, -3 at one position: a window of 2 holds a channel and the one before
    // it, so the sums of squares are 1, 1 + 25 and 25 + 9, each scaled by alpha / 2.
    results.push_back({"by hand, size 2 with the defaults", describeLrn({"", {1, 3, 1}, 2}, DType::float32),
                       {{"x", floatTensor({1, 3, 1}, {1, 5, -3})}}, {1, 3, 1},
                       {1 / std::pow(1 + 0.5e-4 * 1, 0.75), 5 / std::pow(1 + 0.5e-4 * 26, 0.75), -3 / std::pow(1 + 0.5e-4 * 34, 0.75)},
                       1e-6});
    expectResults(results);
}

// A window of 0 would leave nothing to sum and a division of alpha by zero, so it must be refused
// by name. The inputs are plain counting numbers, as their values play no part.
TEST(NormalizationKernels, LocalResponseNormFaultsNameTheCause) {
    const std::vector<std::pair<LrnCase, std::string>> cases{
        {{"no spatial axis", {2, 3}, 3}, "x must be [N, C] followed by spatial axes"},
        {{"an empty window", {1, 3, 2}, 0}, "size is 0; it must be positive"},
    };
    std::vector<FaultCase> faults;
    for (const auto& [c, message] : cases)
        faults.push_back({c.name, describeLrn(c, DType::float32), {{"x", floatTensor(c.x, iota(elementCount(c.x)))}},
                          "local_response_norm", message});
    expectFaults(faults);
}

}  // namespace
}  // namespace coreml::mlprogram

// einsum: the two products its definition supports, matrices on axes -3 and -1 with the others
// as batch — "nchw,nwhu->nchu" (rank 4) and "chw,whr->chr" (rank 3), written with any letters.
// Axes n and h broadcast where one operand has 1. Every other equation is refused by name.
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <map>

namespace coreml::mlprogram {
namespace {

// Each term of "a,b->c" with its letters numbered in order of first appearance across the
// terms, so equations alike but for their letters read alike.
std::vector<std::vector<int>> equationPattern(const std::string& equation) {
    const auto arrow = equation.find("->");
    if (arrow == std::string::npos || equation.find("->", arrow + 2) != std::string::npos) return {};
    std::vector<std::string> terms;
    const std::string inputs = equation.substr(0, arrow);
    for (std::size_t begin = 0;;) {
        const auto comma = inputs.find(',', begin);
        terms.push_back(inputs.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    terms.push_back(equation.substr(arrow + 2));
    std::map<char, int> numbers;
    std::vector<std::vector<int>> pattern;
    for (const auto& term : terms) {
        pattern.emplace_back();
        for (char letter : term) pattern.back().push_back(numbers.emplace(letter, int(numbers.size())).first->second);
    }
    return pattern;
}

std::vector<Tensor> einsum(const OpInputs& op) {
    const auto values = op.tensors("values");
    const std::string equation = op.text("equation");
    if (values.size() != 2) op.fail("values must hold two tensors, not " + std::to_string(values.size()) + ".");
    static const std::vector<std::vector<int>> rank4{{0, 1, 2, 3}, {0, 3, 2, 4}, {0, 1, 2, 4}};
    static const std::vector<std::vector<int>> rank3{{0, 1, 2}, {2, 1, 3}, {0, 1, 3}};
    const auto pattern = equationPattern(equation);
    if (pattern != rank4 && pattern != rank3)
        op.fail("the equation \"" + equation +
                "\" is not supported; only the forms of \"nchw,nwhu->nchu\" and \"chw,whr->chr\" are.");
    const Tensor x = asFloats(*values[0]), y = asFloats(*values[1]);
    const std::size_t rank = pattern[0].size();
    const std::string shapes = shapeText(x.shape()) + " and " + shapeText(y.shape());
    if (x.rank() != rank || y.rank() != rank)
        op.fail("the equation \"" + equation + "\" needs two tensors of rank " + std::to_string(rank) + ", not " +
                shapes + ".");
    // Both seen as rank 4: [n, c, h, w] and [n, w, h, u].
    Shape xs = x.shape(), ys = y.shape();
    if (rank == 3) {
        xs.insert(xs.begin(), 1);
        ys.insert(ys.begin(), 1);
    }
    auto broadcast = [&](std::size_t axis) {
        if (xs[axis] != ys[axis] && xs[axis] != 1 && ys[axis] != 1)
            op.fail("the operands " + shapes + " do not broadcast on their axis " + std::to_string(axis + rank - 4) + ".");
        return std::max(xs[axis], ys[axis]);
    };
    if (xs[3] != ys[1]) op.fail("the operands " + shapes + " do not multiply: x's last axis must be y's third from last.");
    const std::int64_t batch = broadcast(0), rows = xs[1], height = broadcast(2), inner = xs[3], columns = ys[3];
    Shape shape{batch, rows, height, columns};
    Tensor result = Tensor::zeros(floatingResultType(op), shape);
    const auto N = static_cast<std::size_t>(batch), C = static_cast<std::size_t>(rows),
               H = static_cast<std::size_t>(height), W = static_cast<std::size_t>(inner),
               U = static_cast<std::size_t>(columns);
    const auto xH = static_cast<std::size_t>(xs[2]), yH = static_cast<std::size_t>(ys[2]);
    const float *px = x.floats(), *py = y.floats();
    float* out = result.mutableFloats();
    // One product per (n, h): x[n, :, h, :] · y[n, :, h, :], rows apart by the h axis.
    parallelFor(N * H, std::max<std::size_t>(1, (1 << 18) / std::max<std::size_t>(C * W * U, 1)),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t pair = begin; pair < end; ++pair) {
                        const std::size_t n = pair / H, h = pair % H;
                        const float* a = px + ((xs[0] == 1 ? 0 : n) * C * xH + (xH == 1 ? 0 : h)) * W;
                        const float* b = py + ((ys[0] == 1 ? 0 : n) * W * yH + (yH == 1 ? 0 : h)) * U;
                        multiplyStridedMatrices(a, xH * W, b, yH * U, out + (n * C * H + h) * U, H * U, C, W, U);
                    }
                });
    if (rank == 3) shape.erase(shape.begin());
    return {result.reshaped(shape)};
}

}  // namespace

void addEinsumKernels(KernelTable& table) { table["einsum"] = einsum; }

}  // namespace coreml::mlprogram

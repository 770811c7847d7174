// matmul against a float64 loop of numpy's rules: vectors become a row (left) or a column (right)
// and lose that axis after, leading axes broadcast, transposes swap the last two axes; and its
// results' bits independent of the cores and of the batch.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;
using ::testing::HasSubstr;

// One product to run and the shape it must give. An unset transpose leaves the argument out of the
// op, so the kernel's default applies, while a set one is written even when false. The expected
// shape serves twice: as the output type the program declares and as the value the result is
// checked against.
struct MatmulCase {
    const char* name;
    Shape x, y;
    std::optional<bool> transposeX = std::nullopt, transposeY = std::nullopt;
    Shape expected;  // the result's shape
};

// Sums every element directly in double, with no tiles or threads, so that it shares no arithmetic
// with the kernel. It checks nothing: the shapes of the case must already multiply and broadcast.
std::vector<double> referenceMatmul(const MatmulCase& c, const std::vector<double>& x, const std::vector<double>& y) {
    Shape xs = c.x, ys = c.y;
    if (xs.size() == 1) xs.insert(xs.begin(), 1);
    if (ys.size() == 1) ys.push_back(1);
    // Judged by the ranks of the case, not of xs and ys, which have been widened to matrices by
    // now: a vector ignores its transpose flag here as it does in the kernel.
    const bool tx = c.x.size() > 1 && c.transposeX.value_or(false), ty = c.y.size() > 1 && c.transposeY.value_or(false);
    // Sizes after the transpose. For x [2, 4, 3] and y [1, 2, 4], both transposed, m = 3, k = 4
    // and n = 2.
    const auto rows = [](const Shape& s, bool t) { return static_cast<std::size_t>(t ? s.back() : s[s.size() - 2]); };
    const auto cols = [](const Shape& s, bool t) { return static_cast<std::size_t>(t ? s[s.size() - 2] : s.back()); };
    const std::size_t m = rows(xs, tx), k = cols(xs, tx), n = cols(ys, ty);
    const std::size_t rank = std::max(xs.size(), ys.size()) - 2;
    Shape batch(rank);
    // Axes that a shape lacks on the left count as 1. With x [2, 1, 3, 4] and y [3, 4, 2] the
    // batch rank is 2, and y has one batch axis of its own: axis 0 reads as 1 and axis 1 as 3, so
    // the batch is [2, 3].
    auto axis = [&](const Shape& s, std::size_t a) -> std::int64_t {  // axis a of the batch, right-aligned
        const std::size_t own = s.size() - 2;
        return a + own < rank ? 1 : s[a + own - rank];
    };
    for (std::size_t a = 0; a < rank; ++a) batch[a] = std::max(axis(xs, a), axis(ys, a));
    std::vector<double> out(elementCount(batch) * m * n);
    for (std::size_t index = 0; index < elementCount(batch); ++index) {
        // Turns the flat batch index into the number of the matrix to read in each operand. An
        // axis of size 1 adds position 0, which repeats its matrix. In the batch [2, 3] above,
        // index 4 is position (1, 1): x has batch axes [2, 1] and reads matrix 1 · 1 + 0 = 1, y
        // has [1, 3] and reads matrix 0 · 3 + 1 = 1.
        std::size_t offsetX = 0, offsetY = 0;
        for (std::size_t a = 0, rest = index, stride = elementCount(batch); a < rank; ++a) {
            stride /= static_cast<std::size_t>(batch[a]);
            const std::size_t position = rest / stride;
            rest %= stride;
            offsetX = offsetX * static_cast<std::size_t>(axis(xs, a)) + (axis(xs, a) == 1 ? 0 : position);
            offsetY = offsetY * static_cast<std::size_t>(axis(ys, a)) + (axis(ys, a) == 1 ? 0 : position);
        }
        for (std::size_t i = 0; i < m; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                // A transposed x is stored k×m, so element (i, p) of the product's left side lies
                // at p · m + i; a transposed y is stored n×k, so (p, j) lies at j · k + p. Both
                // matrices hold the same number of elements either way, so the batch offsets need
                // no such choice.
                double sum = 0;
                for (std::size_t p = 0; p < k; ++p)
                    sum += x[offsetX * m * k + (tx ? p * m + i : i * k + p)] * y[offsetY * k * n + (ty ? j * k + p : p * n + j)];
                out[(index * m + i) * n + j] = sum;
            }
    }
    return out;
}

Description describeMatmul(const MatmulCase& c) {
    // Holds the case by reference: it must live until the description has been used, as the loop
    // elements and named locals passed here do.
    return [&c](BundleBuilder& b) {
        std::vector<Arg> arguments{{"x", b.input("x", DataType::float32, c.x)}, {"y", b.input("y", DataType::float32, c.y)}};
        if (c.transposeX) arguments.emplace_back("transpose_x", b.flag("tx", *c.transposeX));
        if (c.transposeY) arguments.emplace_back("transpose_y", b.flag("ty", *c.transposeY));
        b.output(b.op("matmul", arguments, {"out", DataType::float32, c.expected}));
    };
}

TEST(LinearKernels, MatmulBroadcastsItsBatchesAndDropsVectorAxes) {
    // The small cases stay far below the 1 << 18 multiply-adds from which multiplyStacks spreads a
    // batch over cores. The batch of eight 64×64 products has 8 · 64 · 64 · 64 = 2,097,152 and
    // goes above it.
    const std::vector<MatmulCase> cases{
        {.name = "batches broadcast both ways", .x = {2, 1, 3, 4}, .y = {3, 4, 2}, .expected = {2, 3, 3, 2}},
        {.name = "both transposed, y's batch broadcast", .x = {2, 4, 3}, .y = {1, 2, 4}, .transposeX = true,
         .transposeY = true, .expected = {2, 3, 2}},
        {.name = "transposes given as false", .x = {3, 4}, .y = {4, 2}, .transposeX = false, .transposeY = false,
         .expected = {3, 2}},
        {.name = "vector on the left", .x = {4}, .y = {2, 4, 3}, .expected = {2, 3}},
        {.name = "vector on the right", .x = {2, 3, 4}, .y = {4}, .expected = {2, 3}},
        {.name = "two vectors", .x = {4}, .y = {4}, .expected = {}},
        {.name = "batches split across cores", .x = {8, 64, 64}, .y = {64, 64}, .expected = {8, 64, 64}},
        // Attention's shapes, in tiles across cores, a last panel of the columns part full.
        {.name = "queries by transposed keys", .x = {8, 64, 96}, .y = {8, 90, 96}, .transposeY = true, .expected = {8, 64, 90}},
        {.name = "weights by values", .x = {8, 80, 96}, .y = {8, 96, 72}, .expected = {8, 80, 72}},
        // Heads of few columns: each product's rows cut into bands as well.
        {.name = "narrow heads", .x = {2, 512, 256}, .y = {2, 16, 256}, .transposeY = true, .expected = {2, 512, 16}},
    };
    for (const auto& c : cases) {
        // Sampled once per case, outside the loop over opsets, so that both are held to the same
        // reference.
        const auto x = sampleValues(elementCount(c.x), 1, DType::float32), y = sampleValues(elementCount(c.y), 2, DType::float32);
        const auto expected = referenceMatmul(c, x, y);
        for (const auto& opset : bothOpsets()) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const auto out = DescribedFunction(describeMatmul(c), opset).run({{"x", floatTensor(c.x, x)}, {"y", floatTensor(c.y, y)}});
            EXPECT_EQ(out.at("out").shape(), c.expected);
            // The kernel works in float32 and the reference in float64, so they agree within a
            // tolerance, not exactly.
            expectElementsNear(out.at("out"), expected, 1e-5);
        }
    }
}

// Each result of a batch is summed in the same order whatever the cores and the batch around it:
// the same bits on one core and on several (three and four: runs of strips of unequal and equal
// lengths), and for a head multiplied alone; also for a batch of few columns, whose products
// are cut into bands of rows as well.
TEST(LinearKernels, MatmulGivesTheSameBitsWhateverTheCoresAndTheBatch) {
    auto& pool = foundation::ComputePool::shared();
    // The pool is shared, so its concurrency is kept here and put back after the last run.
    const std::size_t before = pool.concurrency();
    const MatmulCase batch{.name = "heads", .x = {8, 64, 96}, .y = {8, 90, 96}, .transposeY = true, .expected = {8, 64, 90}};
    const MatmulCase narrow{.name = "narrow heads", .x = {2, 512, 256}, .y = {2, 16, 256}, .transposeY = true, .expected = {2, 512, 16}};
    const MatmulCase head{.name = "one head", .x = {1, 64, 96}, .y = {1, 90, 96}, .transposeY = true, .expected = {1, 64, 90}};
    // Sets the thread count before each run and copies the floats out, since the tensor ends with
    // the call.
    const auto run = [](const MatmulCase& c, const std::vector<double>& xs, const std::vector<double>& ys, std::size_t cores) {
        foundation::ComputePool::shared().setConcurrency(cores);
        const Tensor out = DescribedFunction(describeMatmul(c), "ios18").run({{"x", floatTensor(c.x, xs)}, {"y", floatTensor(c.y, ys)}}).at("out");
        return std::vector<float>(out.floats(), out.floats() + elementCount(c.expected));
    };
    const auto samplesOf = [](const MatmulCase& c) {
        return std::pair{sampleValues(elementCount(c.x), 1, DType::float32), sampleValues(elementCount(c.y), 2, DType::float32)};
    };
    const auto [x, y] = samplesOf(batch);
    // The whole batch on one thread; its last 64 · 90 values are compared below with the last head
    // multiplied by itself.
    const std::vector<float> alone = run(batch, x, y, 1);
    for (const MatmulCase& c : {batch, narrow}) {
        const auto [xs, ys] = samplesOf(c);
        const std::vector<float> one = run(c, xs, ys, 1);
        // The second count is at least 4, even where the pool began with fewer threads.
        for (const std::size_t cores : {std::size_t(3), std::max<std::size_t>(before, 4)})
            EXPECT_EQ(one, run(c, xs, ys, cores)) << c.name << " on " << cores << " threads";
    }
    // Skips seven of the eight heads: 7 · 64 · 96 = 43,008 of the 49,152 values of x, which leaves
    // the 6,144 of one 64×96 matrix, and likewise for the keys.
    const std::size_t lastHead = 7 * 64 * 96, lastKeys = 7 * 90 * 96;
    // Runs on four threads while the batch it is compared with ran on one, so this check varies
    // the batch and the cores together.
    const std::vector<float> last = run(head, {x.begin() + lastHead, x.end()}, {y.begin() + lastKeys, y.end()}, 4);
    pool.setConcurrency(before);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), alone.end() - 64 * 90)) << "the last head alone differs from it in the batch";
}

// Linears of one input by int8 weights run as one step (the input quantized once): each result
// the bits of its linear alone, as a program whose linears read three inputs holding the same
// values makes them, in float32 and float16, on one thread and on four; weights of widths that
// leave short strips and one below a panel, with biases and without.
TEST(LinearKernels, LinearsOfOneInputGiveEachLinearsOwnBits) {
    auto& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.concurrency();
    const Shape x{1, 100, 96};
    const std::vector<std::int64_t> widths{512, 96, 33};
    const auto values = sampleValues(elementCount(x), 1, DType::float32);
    // Builds the same three linears over one shared input or over an input each; nothing else may
    // differ between the two programs, or the comparison would not show the effect of sharing.
    const auto describe = [&](bool oneInput, DType type, bool biased) {
        // The returned function runs after this call has ended, so the three parameters are copied
        // into it.
        return [=, &values](BundleBuilder& b) {
            (void)values;
            std::vector<std::string> inputs;
            for (std::size_t i = 0; i < (oneInput ? 1u : widths.size()); ++i) {
                const std::string name = "x" + std::to_string(i);
                inputs.push_back(b.input(name, DataType::float32, x));
                // Inputs are declared float32 for both types, which lets the same tensors feed
                // either program. For float16 the cast's output replaces the input's name in the
                // list, so the linears of the shared program all read one cast result.
                if (type == DType::float16)
                    inputs.back() = b.op("cast", {{"x", inputs.back()}, {"dtype", b.text(name + "_dtype", "fp16")}}, {name + "_in", type, x});
            }
            for (std::size_t i = 0; i < widths.size(); ++i) {
                const std::string name = "p" + std::to_string(i);
                const std::string in = inputs[oneInput ? 0 : i];
                const Shape weightShape{widths[i], x.back()};
                // The second argument depends on the linear's index alone, not on oneInput, so p0
                // gets the same weight in both programs; the bias below follows the same rule.
                const auto weight = sampleValues(elementCount(weightShape), 10 + unsigned(i), DType::float32);
                std::vector<Arg> arguments{
                    {"x", in}, {"weight", b.affineWeight(name + "_w", type, weightShape, std::vector<float>(weight.begin(), weight.end()), 0)}};
                if (biased) {
                    const auto bias = sampleValues(std::size_t(widths[i]), 20 + unsigned(i), DType::float32);
                    arguments.emplace_back("bias", b.weight(name + "_b", type, {widths[i]}, std::vector<float>(bias.begin(), bias.end())));
                }
                b.output(b.op("linear", arguments, {name, type, {1, 100, widths[i]}}));
            }
        };
    };
    for (const DType type : {DType::float32, DType::float16})
        for (const bool biased : {true, false})
            for (const auto& opset : bothOpsets()) {
                // Both programs are built once per combination and run again at each thread count.
                const DescribedFunction joined(describe(true, type, biased), opset), apart(describe(false, type, biased), opset);
                for (const std::size_t cores : {std::size_t(1), std::size_t(4)}) {
                    pool.setConcurrency(cores);
                    const auto one = joined.run({{"x0", floatTensor(x, values)}});
                    // The three inputs get the values that x0 alone gets above, so p0, p1 and p2
                    // must match their namesakes there.
                    const auto three = apart.run({{"x0", floatTensor(x, values)}, {"x1", floatTensor(x, values)}, {"x2", floatTensor(x, values)}});
                    for (std::size_t i = 0; i < widths.size(); ++i) {
                        const std::string name = "p" + std::to_string(i);
                        const Tensor &a = one.at(name), &b = three.at(name);
                        // Shapes are settled first because the comparison below reads a.count()
                        // values from b too.
                        ASSERT_EQ(a.shape(), b.shape()) << name;
                        EXPECT_TRUE(std::equal(a.floats(), a.floats() + a.count(), b.floats()))
                            << name << ", " << opset << (type == DType::float16 ? ", fp16" : ", fp32") << (biased ? ", biased" : "")
                            << " on " << cores << " threads";
                    }
                }
            }
    pool.setConcurrency(before);
}

TEST(LinearKernels, MatmulFaultsAreNamed) {
    // Each case breaks one rule only. The first has equal depths, 4 and 4, so it passes that check
    // in multiplyStacks and fails at the batches [2] and [3]. The second has equal batches but
    // depths 4 and 3.
    const std::vector<std::pair<MatmulCase, const char*>> cases{
        {{.name = "batches differ", .x = {2, 3, 4}, .y = {3, 4, 5}, .expected = {2, 3, 5}}, "shapes [2] and [3] do not broadcast"},
        {{.name = "inner sizes differ", .x = {2, 3, 4}, .y = {2, 3, 4}, .expected = {2, 3, 4}},
         "x [2, 3, 4] and y [2, 3, 4] do not multiply"},
    };
    for (const auto& [c, message] : cases) {
        SCOPED_TRACE(c.name);
        // The values are zeros, as the shapes alone decide the failure. A run that does not fail
        // yields "ran", which matches neither expected text and so fails the test.
        const std::string error = failureIn("ios18", describeMatmul(c),
                                            {{"x", floatTensor(c.x, std::vector<double>(elementCount(c.x)))},
                                             {"y", floatTensor(c.y, std::vector<double>(elementCount(c.y)))}})
                                      .value_or("ran");
        EXPECT_THAT(error, HasSubstr("matmul (out, model.mil line"));
        EXPECT_THAT(error, HasSubstr(message));
    }
}

}  // namespace
}  // namespace coreml::mlprogram

/*
 * Tests the operations that move elements between channels and space (depth_to_space,
 * pixel_shuffle and their inverses) and between batch and space. Inputs are mostly filled with
 * their own flat positions, so an output value tells where it was read from. Small cases are
 * worked by hand; larger ones are compared with reference functions that go from an output index
 * back to its source index and hand that to fromPositions. Operations that undo each other have
 * separate references, so neither direction is tested merely against the other. The last test
 * feeds arguments that do not fit and checks the fault's text.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// Inputs hold their own flat positions, so a reference names the position each output element
// comes from (or -1 for padding, which is 0).
std::vector<double> fromPositions(const Shape& shape, const Shape& x,
                                  const std::function<std::vector<std::int64_t>(const std::vector<std::int64_t>&)>& source) {
    // Walks the output in flat order and asks source for the input index behind each element.
    // Padding is marked by an empty index, which becomes 0; any other index must lie inside x, as
    // it is flattened without a check here.
    std::vector<double> out;
    for (std::size_t o = 0; o < elementCount(shape); ++o) {
        const auto from = source(indexOf(o, shape));
        out.push_back(from.empty() ? 0.0 : static_cast<double>(flatOf(from, x)));
    }
    return out;
}

// z = op(x, options) on an input x of `in` holding its positions.
ResultCase rearranged(const std::string& name, const std::string& op, const Shape& in, const Shape& out,
                      const std::function<std::vector<Arg>(BundleBuilder&)>& options, std::vector<double> expected,
                      const Precision& precision = bothPrecisions()[0]) {
    // options is called when the program is built, since its constants belong to that builder. x
    // and z share one precision, and the expected values serve both: the inputs have at most 216
    // elements, and half precision holds whole numbers up to 2048 exactly. Without a precision the
    // first of bothPrecisions is used.
    return {name + " " + precision.name, [=](BundleBuilder& b) {
                std::vector<Arg> arguments = options(b);
                arguments.emplace_back("x", b.input("x", precision.builderType, in));
                b.output(b.op(op, arguments, {"z", precision.builderType, out}));
            },
            {{"x", floatTensor(in, iota(elementCount(in)), precision.dtype)}}, out, expected};
}

// Block (i, j) of output channel c: depth_to_space takes channel (i * f + j) * C + c,
// pixel_shuffle channel c * f * f + i * f + j.
std::vector<double> referenceToSpace(const Shape& in, std::int64_t f, bool blockOuter) {
    // Dividing by f * f undoes the packing of one f × f block into channels: 18 channels with f =
    // 3 leave 2.
    const std::int64_t channels = in[1] / (f * f);
    const Shape out{in[0], channels, in[2] * f, in[3] * f};
    return fromPositions(out, in, [&](const auto& at) {
        const std::int64_t i = at[2] % f, j = at[3] % f;
        // i and j are the place inside the block, and the quotients below are the input pixel. For
        // [2, 18, 2, 3] with f = 3, output [0, 1, 4, 5] has i = 1 and j = 2, so depth_to_space
        // reads channel 5 * 2 + 1 = 11 at pixel (1, 1). For pixel_shuffle with f = 2, output
        // channel 2 at i = 1, j = 0 reads channel 2 * 4 + 2 = 10.
        const std::int64_t channel = blockOuter ? (i * f + j) * channels + at[1] : at[1] * f * f + i * f + j;
        return std::vector<std::int64_t>{at[0], channel, at[2] / f, at[3] / f};
    });
}

// The inverse: output channel k is block (i, j) of input channel c, with k as above.
std::vector<double> referenceToDepth(const Shape& in, std::int64_t f, bool blockOuter) {
    const Shape out{in[0], in[1] * f * f, in[2] / f, in[3] / f};
    return fromPositions(out, in, [&](const auto& at) {
        const std::int64_t k = at[1];
        // Splits k the opposite way from how referenceToSpace joins it. With 3 input channels and
        // f = 2, space_to_depth's k = 7 is block 2 (i = 1, j = 0) of channel 1. With f = 3,
        // pixel_unshuffle's k = 13 is block 4 (i = 1, j = 1) of channel 1.
        const std::int64_t block = blockOuter ? k / in[1] : k % (f * f), c = blockOuter ? k % in[1] : k / (f * f);
        return std::vector<std::int64_t>{at[0], c, at[2] * f + block / f, at[3] * f + block % f};
    });
}

// Options for operations with a single scalar argument. The type can be chosen because the
// pixel_unshuffle cases pass downscale_factor as uint32, the others int32.
std::function<std::vector<Arg>(BundleBuilder&)> factor(const std::string& name, std::int64_t value,
                                                       DataType type = DataType::int32) {
    return [=](BundleBuilder& b) { return std::vector<Arg>{{name, b.real(name, static_cast<double>(value), type)}}; };
}

TEST(SpaceKernels, ChannelsAndSpaceTradePlaces) {
    // Eight channels and a factor of 2 leave two output channels, enough to tell the two orders
    // apart: with one channel both formulas give the same result. In space_to_depth, k = 1 is
    // block 0 of channel 1, which is position 4, and k = 2 is block 1 of channel 0, position 1.
    std::vector<ResultCase> cases{
        // Hand-worked: eight channels of one pixel into two channels of 2 × 2.
        rearranged("depth_to_space puts a block's channels outside", "depth_to_space", {1, 8, 1, 1}, {1, 2, 2, 2},
                   factor("block_size", 2), {0, 2, 4, 6, 1, 3, 5, 7}),
        rearranged("pixel_shuffle puts them inside", "pixel_shuffle", {1, 8, 1, 1}, {1, 2, 2, 2}, factor("upscale_factor", 2),
                   {0, 1, 2, 3, 4, 5, 6, 7}),
        rearranged("space_to_depth by hand", "space_to_depth", {1, 2, 2, 2}, {1, 8, 1, 1}, factor("block_size", 2),
                   {0, 4, 1, 5, 2, 6, 3, 7}),
        rearranged("pixel_unshuffle by hand", "pixel_unshuffle", {1, 2, 2, 2}, {1, 8, 1, 1}, factor("downscale_factor", 2, DataType::uint32),
                   {0, 1, 2, 3, 4, 5, 6, 7}),
    };
    // Height and width differ in these inputs, so mixing up the two axes changes the result.
    for (const auto& precision : bothPrecisions()) {
        cases.push_back(rearranged("depth_to_space", "depth_to_space", {2, 18, 2, 3}, {2, 2, 6, 9}, factor("block_size", 3),
                                   referenceToSpace({2, 18, 2, 3}, 3, true), precision));
        cases.push_back(rearranged("pixel_shuffle", "pixel_shuffle", {2, 12, 3, 2}, {2, 3, 6, 4}, factor("upscale_factor", 2),
                                   referenceToSpace({2, 12, 3, 2}, 2, false), precision));
        cases.push_back(rearranged("space_to_depth", "space_to_depth", {2, 3, 4, 6}, {2, 12, 2, 3}, factor("block_size", 2),
                                   referenceToDepth({2, 3, 4, 6}, 2, true), precision));
        cases.push_back(rearranged("pixel_unshuffle", "pixel_unshuffle", {1, 2, 6, 3}, {1, 18, 2, 1},
                                   factor("downscale_factor", 3, DataType::uint32), referenceToDepth({1, 2, 6, 3}, 3, false), precision));
    }
    // With a factor of 1 a block is one pixel and the channel formula reduces to the channel
    // itself.
    cases.push_back(rearranged("block size 1 keeps x", "pixel_shuffle", {1, 2, 2, 1}, {1, 2, 2, 1}, factor("upscale_factor", 1), iota(4)));
    expectResults(cases);
}

using Pairs = std::vector<std::int64_t>;  // [top, bottom, left, right]

// The four margins become a 2 × 2 constant, [[top, bottom], [left, right]]. name is "paddings" or
// "crops", so both directions share this; block holds the rows and columns of a block.
std::function<std::vector<Arg>(BundleBuilder&)> blocks(Pairs block, const char* name, Pairs margins) {
    return [=](BundleBuilder& b) {
        return std::vector<Arg>{{"block_shape", b.integers("block_shape", block)},
                                {name, b.constant(name, DataType::int32, {2, 2}, std::vector<double>(margins.begin(), margins.end()))}};
    };
}

// Output batch (i * columns + j) * n + b holds rows i, i + rows, ... and columns j, ... of image
// b padded; positions in the padding are 0.
std::vector<double> referenceToBatch(const Shape& in, Pairs block, Pairs pad) {
    // The divisions must come out even, as the operation itself demands: 3 rows with padding 1 and
    // 0 make 4, over blocks of 2 gives 2, and 4 columns with 1 and 1 make 6, over blocks of 3
    // gives 2.
    const Shape out{in[0] * block[0] * block[1], in[1], (in[2] + pad[0] + pad[1]) / block[0], (in[3] + pad[2] + pad[3]) / block[1]};
    return fromPositions(out, in, [&](const auto& at) {
        const std::int64_t image = at[0] % in[0], cell = at[0] / in[0];
        // Finds the place in the padded image, then takes off the leading padding. With 2 images,
        // blocks [2, 3] and padding 1 at the top and left, output [9, 0, 1, 1] is image 1, cell 4
        // (i = 1, j = 1): row 2 + 1 - 1 = 2, column 3 + 1 - 1 = 3. Batch 0 at row 0 gives row -1,
        // which is padding.
        const std::int64_t row = at[2] * block[0] + cell / block[1] - pad[0], column = at[3] * block[1] + cell % block[1] - pad[2];
        if (row < 0 || row >= in[2] || column < 0 || column >= in[3]) return std::vector<std::int64_t>{};
        return std::vector<std::int64_t>{image, at[1], row, column};
    });
}

// Output (b, c, y, x) is, before cropping, row y + top = h * rows + i and column x + left =
// w * columns + j of batch (i * columns + j) * n + b.
std::vector<double> referenceToSpaceFromBatch(const Shape& in, Pairs block, Pairs crop) {
    // Number of images once the cells of a block are taken out of the batch: 12 / (2 * 3) = 2.
    const std::int64_t n = in[0] / (block[0] * block[1]);
    const Shape out{n, in[1], in[2] * block[0] - crop[0] - crop[1], in[3] * block[1] - crop[2] - crop[3]};
    return fromPositions(out, in, [&](const auto& at) {
        const std::int64_t row = at[2] + crop[0], column = at[3] + crop[2];
        // The crops are added back first, so that the remainders count from the uncropped image.
        // With blocks [2, 3] and crops of 1 at the top and left, output [1, 0, 2, 3] is row 3,
        // column 4, so cell 1 * 3 + 1 = 4 and batch 4 * 2 + 1 = 9, at (1, 1): the reverse of the
        // example in referenceToBatch.
        const std::int64_t batch = ((row % block[0]) * block[1] + column % block[1]) * n + at[0];
        return std::vector<std::int64_t>{batch, at[1], row / block[0], column / block[1]};
    });
}

TEST(SpaceKernels, SpaceAndBatchTradePlaces) {
    // coremltools' own example: x [2, 1, 2, 4] = 1..16, blocks 2 × 2, two columns of padding on the left.
    const std::vector<double> batched{0, 1, 3, 0, 9, 11, 0, 2, 4, 0, 10, 12, 0, 5, 7, 0, 13, 15, 0, 6, 8, 0, 14, 16};
    // The values start at 1, so a 0 in batched can only be padding. Two columns on the left widen
    // the rows to 6; batch 0 takes columns 0, 2 and 4 of the first row, which hold 0, 1 and 3. The
    // second case runs the same numbers backwards, its crops removing what the padding added.
    std::vector<ResultCase> cases{
        {"space_to_batch by hand", [](BundleBuilder& b) {
             auto arguments = blocks({2, 2}, "paddings", {0, 0, 2, 0})(b);
             arguments.emplace_back("x", b.input("x", F32, {2, 1, 2, 4}));
             b.output(b.op("space_to_batch", arguments, {"z", F32, {8, 1, 1, 3}}));
         }, {{"x", floatTensor({2, 1, 2, 4}, iota(16, 1))}}, {8, 1, 1, 3}, batched},
        {"batch_to_space by hand", [](BundleBuilder& b) {
             auto arguments = blocks({2, 2}, "crops", {0, 0, 2, 0})(b);
             arguments.emplace_back("x", b.input("x", F32, {8, 1, 1, 3}));
             b.output(b.op("batch_to_space", arguments, {"z", F32, {2, 1, 2, 4}}));
         }, {{"x", floatTensor({8, 1, 1, 3}, batched)}}, {2, 1, 2, 4}, iota(16, 1)},
    };
    // Blocks of 2 × 3 and a top margin unlike the bottom one reveal swapped axes or swapped sides.
    for (const auto& precision : bothPrecisions()) {
        cases.push_back(rearranged("space_to_batch", "space_to_batch", {2, 2, 3, 4}, {12, 2, 2, 2}, blocks({2, 3}, "paddings", {1, 0, 1, 1}),
                                   referenceToBatch({2, 2, 3, 4}, {2, 3}, {1, 0, 1, 1}), precision));
        cases.push_back(rearranged("batch_to_space", "batch_to_space", {12, 2, 2, 2}, {2, 2, 3, 4}, blocks({2, 3}, "crops", {1, 0, 1, 1}),
                                   referenceToSpaceFromBatch({12, 2, 2, 2}, {2, 3}, {1, 0, 1, 1}), precision));
    }
    cases.push_back(rearranged("space_to_batch without padding", "space_to_batch", {1, 1, 4, 2}, {4, 1, 2, 1},
                               blocks({2, 2}, "paddings", {0, 0, 0, 0}), referenceToBatch({1, 1, 4, 2}, {2, 2}, {0, 0, 0, 0})));
    // Blocks of 2 × 2 rebuild a 6 × 6 image, of which rows 2 to 4 and columns 3 to 4 stay. The
    // first output element is row 2, column 3, so batch 1 at (1, 1), flat position 13.
    cases.push_back(rearranged("batch_to_space cropping every side", "batch_to_space", {4, 1, 3, 3}, {1, 1, 3, 2},
                               blocks({2, 2}, "crops", {2, 1, 3, 1}), referenceToSpaceFromBatch({4, 1, 3, 3}, {2, 2}, {2, 1, 3, 1})));
    expectResults(cases);
}

TEST(SpaceKernels, FaultsNameTheOperationAndWhatIsWrong) {
    // fp32 values come in as a program input, other types as a constant, so the integer case needs
    // no inputs. z repeats x's shape, whatever the operation would make, because these programs
    // are expected to fail.
    auto onImage = [](const std::string& op, Shape in, std::function<std::vector<Arg>(BundleBuilder&)> options,
                      DataType type = F32) {
        return [=](BundleBuilder& b) {
            std::vector<Arg> arguments = options(b);
            arguments.emplace_back("x", type == F32 ? b.input("x", F32, in) : b.constant("x", type, in, iota(elementCount(in))));
            b.output(b.op(op, arguments, {"z", type, in}));
        };
    };
    const Inputs image{{"x", floatTensor({1, 4, 2, 2}, iota(16))}};
    const Inputs matrix{{"x", floatTensor({4, 4}, iota(16))}};
    // The numbers in a message follow from its case: a factor of 3 needs channels in multiples of
    // 9, padding of 0 and 1 turns 2 rows into 3, and crops of 2 and 1 exceed 2 columns. The
    // integer case has 4 channels and a block size of 2, which fit, so the type is what is
    // refused.
    expectFaults({
        {"channels that do not divide", onImage("depth_to_space", {1, 4, 2, 2}, factor("block_size", 3)), image, "depth_to_space",
         "the 4 channels of x do not divide into blocks of 9"},
        {"space that does not divide", onImage("pixel_unshuffle", {1, 4, 2, 2}, factor("downscale_factor", 3, DataType::uint32)), image,
         "pixel_unshuffle", "the spatial axes of x [1, 4, 2, 2] do not divide into blocks of 3"},
        {"block size 0", onImage("space_to_depth", {1, 4, 2, 2}, factor("block_size", 0)), image, "space_to_depth",
         "block_size 0 is not positive"},
        {"a matrix", onImage("pixel_shuffle", {4, 4}, factor("upscale_factor", 2)), matrix, "pixel_shuffle",
         "x must have rank 4 ([n, C, H, W]), not [4, 4]"},
        {"integers", onImage("depth_to_space", {1, 4, 1, 1}, factor("block_size", 2), DataType::int32), {}, "depth_to_space",
         "rearranges fp16 and fp32 values, not int32"},
        {"three block sizes", onImage("space_to_batch", {1, 4, 2, 2}, [](BundleBuilder& b) {
             return std::vector<Arg>{{"block_shape", b.integers("block_shape", {1, 1, 1})}, {"paddings", b.integers("paddings", {0, 0, 0, 0})}};
         }), image, "space_to_batch", "block_shape needs 2 values, not 3"},
        {"a block of 0 rows", onImage("space_to_batch", {1, 4, 2, 2}, blocks({0, 1}, "paddings", {0, 0, 0, 0})), image, "space_to_batch",
         "block_shape [0, 1] is not positive"},
        {"negative padding", onImage("space_to_batch", {1, 4, 2, 2}, blocks({1, 1}, "paddings", {0, -1, 0, 0})), image, "space_to_batch",
         "paddings holds -1, which is negative"},
        {"padding for one axis", onImage("space_to_batch", {1, 4, 2, 2}, [](BundleBuilder& b) {
             // Written out because blocks declares its margins as 2 × 2, which needs four values.
             return std::vector<Arg>{{"block_shape", b.integers("block_shape", {1, 1})}, {"paddings", b.integers("paddings", {0, 0})}};
         }), image, "space_to_batch", "paddings needs 2 × 2 values, not 2"},
        {"padded space that does not divide", onImage("space_to_batch", {1, 4, 2, 2}, blocks({2, 2}, "paddings", {0, 1, 0, 0})), image,
         "space_to_batch", "the padded spatial axes [3, 2] do not divide into blocks of [2, 2]"},
        {"a batch that does not divide", onImage("batch_to_space", {1, 4, 2, 2}, blocks({2, 1}, "crops", {0, 0, 0, 0})), image,
         "batch_to_space", "the batch of 1 does not divide into blocks of 2"},
        {"crops past the image", onImage("batch_to_space", {1, 4, 2, 2}, blocks({1, 1}, "crops", {0, 0, 2, 1})), image, "batch_to_space",
         "crops take more than the spatial axes [2, 2]"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing

/*
 * Checks reverse, reverse_sequence, sliding_windows, crop and flatten2d on one [2, 3, 4] input
 * whose elements equal their own flat positions. For most cases a helper builds the program
 * through onX and gets the expected values from picked, which maps each output index back to the
 * input index it should read. Cases with other element types or shapes spell out their numbers by
 * hand. The last test feeds bad arguments and expects a fault naming the operation and the
 * problem.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// x [2, 3, 4] = 0, 1, ...: each element holds its own flat position, so a reference only says
// which position each output element comes from.
const Shape kTransformShape{2, 3, 4};
// Element [i, j, k] holds 12i + 4j + k, from 0 to 23, all exact in fp32 and fp16.
const Inputs kTransformPositions{{"x", floatTensor(kTransformShape, iota(24))}};

// The flat position in `from` of each element of `shape`, where source(index) names it.
std::vector<double> picked(const Shape& shape, const Shape& from,
                           const std::function<std::vector<std::int64_t>(std::vector<std::int64_t>)>& source) {
    // The walk is over the output, so shape and from may differ in extents and even in rank, as
    // for sliding windows. The source must return an index that is valid in from.
    std::vector<double> out;
    for (std::size_t o = 0; o < elementCount(shape); ++o) out.push_back(static_cast<double>(flatOf(source(indexOf(o, shape)), from)));
    return out;
}

// z = op(x, options) with x the [2, 3, 4] input; options from their builder calls.
Description onX(const std::string& op, const Shape& shape,
                const std::function<std::vector<Arg>(BundleBuilder&)>& options = {}, DataType type = F32) {
    // Everything is copied into the lambda, which outlives the arguments of onX and runs when a
    // builder is supplied.
    return [=](BundleBuilder& b) {
        std::vector<Arg> arguments{{"x", b.input("x", type, kTransformShape)}};
        // The default options is an empty std::function, and calling that would throw.
        if (options)
            for (auto& option : options(b)) arguments.push_back(option);
        b.output(b.op(op, arguments, {"z", type, shape}));
    };
}

ResultCase reverseCase(std::optional<std::vector<std::int64_t>> axes) {
    // Without axes all three flags start true, so everything is reversed; with axes they start
    // false and only the named ones change. An empty list would thus reverse nothing, unlike an
    // absent one.
    std::vector<bool> flipped(3, !axes);
    std::string name = "all axes (the default)";
    if (axes) {
        name = "axes";
        for (auto axis : *axes) {
            // Toggling rather than setting makes a repeated axis cancel itself: 2 and -1 are both
            // axis 2, so that case expects x unchanged.
            flipped[static_cast<std::size_t>(axis < 0 ? axis + 3 : axis)].flip();
            name += " " + std::to_string(axis);
        }
    }
    return {name, onX("reverse", kTransformShape, [=](BundleBuilder& b) {
                // An absent option is left out of the call altogether, so the operation's own
                // default is what gets tested.
                return axes ? std::vector<Arg>{{"axes", b.integers("axes", *axes)}} : std::vector<Arg>{};
            }),
            kTransformPositions, kTransformShape, picked(kTransformShape, kTransformShape, [&](auto at) {
                // On axis 1, of extent 3, index 0 reads 2, so with only that axis flipped output
                // [0, 0, 0] expects element [0, 2, 0], which is 8.
                for (std::size_t k = 0; k < 3; ++k)
                    if (flipped[k]) at[k] = kTransformShape[k] - 1 - at[k];
                return at;
            })};
}

TEST(TransformKernels, ReverseFlipsTheAxesNamed) {
    expectResults({
        reverseCase(std::nullopt),
        reverseCase(std::vector<std::int64_t>{1}),
        reverseCase(std::vector<std::int64_t>{-1, 0}),
        reverseCase(std::vector<std::int64_t>{2, -1}),  // flipped twice: unchanged
        {"integers and booleans move as they are", [](BundleBuilder& b) {
             // The data is a constant, so the program has no inputs and the case passes an empty
             // set.
             b.output(b.op("reverse", {{"x", b.constant("x", DataType::boolean, {3}, {1, 0, 0})}}, {"z", DataType::boolean, {3}}));
         }, {}, {3}, {0, 0, 1}},
        {"int32 beyond float's integers", [](BundleBuilder& b) {
             // 16777217 is 2^24 + 1, the first positive integer a float32 can't hold; a trip
             // through float would return 16777216.
             b.output(b.op("reverse", {{"x", b.constant("x", I32, {2}, {16777217, -2147483647})}}, {"z", I32, {2}}));
         }, {}, {2}, {-2147483647, 16777217}},
    });
}

// Along seq_axis, the first lengths[b] positions of slice b (along batch_axis) come reversed.
ResultCase reverseSequenceCase(std::optional<std::int64_t> seqAxis, std::int64_t batchAxis, std::vector<std::int64_t> lengths) {
    // Absent means axis 0, and a negative axis counts from the end of the three. The raw value,
    // not this one, goes to the operation.
    const auto seq = static_cast<std::size_t>(seqAxis.value_or(0) < 0 ? seqAxis.value_or(0) + 3 : seqAxis.value_or(0));
    const auto batch = static_cast<std::size_t>(batchAxis < 0 ? batchAxis + 3 : batchAxis);
    return {"seq_axis " + (seqAxis ? std::to_string(*seqAxis) : "0 (the default)") + ", batch_axis " + std::to_string(batchAxis),
            onX("reverse_sequence", kTransformShape, [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"lengths", b.integers("lengths", lengths)}, {"batch_axis", b.integer("batch_axis", batchAxis)}};
                // The default case must not pass seq_axis at all, or it would test an explicit 0
                // instead.
                if (seqAxis) arguments.emplace_back("seq_axis", b.integer("seq_axis", *seqAxis));
                return arguments;
            }),
            kTransformPositions, kTransformShape, picked(kTransformShape, kTransformShape, [&](auto at) {
                const auto length = lengths[static_cast<std::size_t>(at[batch])];
                // With length 3, indices 0, 1, 2 read 2, 1, 0 and index 3 stays. Lengths 0 and 1
                // leave a slice as it was, since nothing lies below 0 and index 0 maps to itself.
                if (at[seq] < length) at[seq] = length - 1 - at[seq];
                return at;
            })};
}

// Each list has one length per slice of its batch axis: four for axis 2, two for axis 0, three for
// axis 1. Lengths run from 0 up to the full extent, and the third case names both axes from the
// end.
TEST(TransformKernels, ReverseSequenceReversesEachPrefix) {
    expectResults({
        reverseSequenceCase(std::nullopt, 2, {2, 0, 1, 2}),
        reverseSequenceCase(1, 0, {3, 2}),
        reverseSequenceCase(-1, -2, {4, 0, 3}),
        reverseSequenceCase(0, 1, {2, 1, 0}),
    });
}

ResultCase slidingCase(std::int64_t axis, std::int64_t size, std::optional<std::int64_t> stride) {
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 3 : axis);
    const std::int64_t step = stride.value_or(1);
    Shape shape = kTransformShape;
    // This counts the windows that fit whole: size 3 with stride 2 on the extent 4 gives (4 - 3) /
    // 2 + 1 = 1, and the leftover element is dropped. Size 1 with stride 2 on the extent 3 gives
    // 2.
    shape[position] = (kTransformShape[position] - size) / step + 1;
    // The element axis goes right after the window axis, so the result has rank 4.
    shape.insert(shape.begin() + static_cast<std::ptrdiff_t>(position) + 1, size);
    return {"axis " + std::to_string(axis) + " size " + std::to_string(size) + " stride " + (stride ? std::to_string(*stride) : "1 (the default)"),
            onX("sliding_windows", shape, [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"axis", b.integer("axis", axis)}, {"size", b.integer("size", size)}};
                if (stride) arguments.emplace_back("stride", b.integer("stride", *stride));
                return arguments;
            }),
            kTransformPositions, shape, picked(shape, kTransformShape, [&](auto at) {
                // (..., window, element, ...) reads position window * stride + element.
                at[position] = at[position] * step + at[position + 1];
                // The element index has been folded into the window's by now. Erasing it brings
                // the index back to the rank of x, as flatOf needs; window 1, element 1 at stride
                // 2 has become position 3.
                at.erase(at.begin() + static_cast<std::ptrdiff_t>(position) + 1);
                return at;
            })};
}

// The stride of 5 is longer than its axis yet still gives one window, because the first always
// starts at 0. Size 4 on axis 2 is the other limit, a single window over the full extent.
TEST(TransformKernels, SlidingWindowsAddAnAxisOfWindowElements) {
    expectResults({
        slidingCase(2, 2, std::nullopt),
        slidingCase(2, 3, 2),
        slidingCase(-2, 1, 2),
        slidingCase(0, 2, 5),
        slidingCase(2, 4, 1),
        {"int32", [](BundleBuilder& b) {
             // Size and stride are both 2, so the windows neither overlap nor skip: the four
             // numbers keep their order and only the shape changes.
             b.output(b.op("sliding_windows", {{"x", b.constant("x", I32, {4}, {16777217, 2, 3, -5})}, {"axis", b.integer("axis", 0)},
                                               {"size", b.integer("size", 2)}, {"stride", b.integer("stride", 2)}},
                           {"z", I32, {2, 2}}));
         }, {}, {2, 2}, {16777217, 2, 3, -5}},
    });
}

TEST(TransformKernels, CropAndFlatten2d) {
    auto cropCase = [](std::vector<std::int64_t> height, std::vector<std::int64_t> width) {
        // Each pair is the amount cut from the start and from the end, so {1, 0} and {1, 2} leave
        // [2, 2, 1].
        const Shape shape{2, 3 - height[0] - height[1], 4 - width[0] - width[1]};
        return ResultCase{"crop height " + std::to_string(height[0]) + "," + std::to_string(height[1]) + " width " +
                              std::to_string(width[0]) + "," + std::to_string(width[1]),
                          onX("crop", shape, [=](BundleBuilder& b) {
                              return std::vector<Arg>{{"crop_height", b.integers("crop_height", height)},
                                                      {"crop_width", b.integers("crop_width", width)}};
                          }),
                          kTransformPositions, shape, picked(shape, kTransformShape, [&](auto at) {
                              // Only the leading amounts move the reading position; the trailing
                              // ones just shorten the shape. With height {1, 0} and width {1, 2},
                              // output [0, 0, 0] reads [0, 1, 1], which is 5.
                              at[1] += height[0];
                              at[2] += width[0];
                              return at;
                          })};
    };
    // Flattening changes no order, so the expected values are 0 to 23 in every case and only the
    // shape tells them apart. The extents before the axis multiply into the first dimension and
    // the rest into the second: axis -1 is 2, giving [2 * 3, 4]. Axis 0 and axis 3 leave one side
    // empty, and that side becomes 1.
    auto flattenCase = [](std::optional<std::int64_t> axis, Shape shape) {
        return ResultCase{"flatten2d axis " + (axis ? std::to_string(*axis) : "1 (the default)"),
                          onX("flatten2d", shape, [=](BundleBuilder& b) {
                              return axis ? std::vector<Arg>{{"axis", b.integer("axis", *axis)}} : std::vector<Arg>{};
                          }),
                          kTransformPositions, shape, iota(24)};
    };
    expectResults({
        cropCase({1, 0}, {1, 2}),
        cropCase({0, 2}, {0, 0}),
        cropCase({1, 1}, {3, 0}),
        {"crop in fp16", onX("crop", {2, 1, 1}, [](BundleBuilder& b) {
             // Row 2 and column 1 remain in each of the two blocks: 2 * 4 + 1 = 9, and 12 + 9 =
             // 21.
             return std::vector<Arg>{{"crop_height", b.integers("crop_height", {2, 0})}, {"crop_width", b.integers("crop_width", {1, 2})}};
         }, DataType::float16), {{"x", floatTensor(kTransformShape, iota(24), DType::float16)}}, {2, 1, 1}, {9, 21}},
        flattenCase(std::nullopt, {2, 12}),
        flattenCase(-1, {6, 4}),
        flattenCase(0, {1, 24}),
        flattenCase(3, {24, 1}),
        flattenCase(-3, {1, 24}),
    });
}

TEST(TransformKernels, FaultsNameTheOperationAndWhatIsWrong) {
    auto integersOption = [](std::vector<std::pair<std::string, std::vector<std::int64_t>>> options) {
        return [=](BundleBuilder& b) {
            std::vector<Arg> arguments;
            // A list of one becomes a scalar argument, which axis, size and stride need. It is
            // also how the crop_height {1} case hands over a single number where two are required.
            for (const auto& [name, values] : options)
                arguments.emplace_back(name, values.size() == 1 ? b.integer(name, values[0]) : b.integers(name, values));
            return arguments;
        };
    };
    expectFaults({
        {"reverse along a missing axis", onX("reverse", kTransformShape, integersOption({{"axes", {0, 3}}})), kTransformPositions, "reverse", "axis 3"},
        {"reverse_sequence over one axis", onX("reverse_sequence", kTransformShape, integersOption({{"lengths", {1, 1}}})), kTransformPositions,
         "reverse_sequence", "seq_axis and batch_axis are both axis 0"},
        {"a length per batch", onX("reverse_sequence", kTransformShape, integersOption({{"lengths", {1, 1}}, {"seq_axis", {2}}, {"batch_axis", {1}}})),
         kTransformPositions, "reverse_sequence", "lengths [2] must hold one length per slice along axis 1 of x [2, 3, 4]"},
        {"a length past the sequence", onX("reverse_sequence", kTransformShape, integersOption({{"lengths", {1, 5}}, {"seq_axis", {2}}})), kTransformPositions,
         "reverse_sequence", "length 5 is outside [0, 4]"},
        {"a window past the axis", onX("sliding_windows", kTransformShape, integersOption({{"axis", {1}}, {"size", {4}}})), kTransformPositions,
         "sliding_windows", "size 4 is outside [1, 3], the extent of axis 1"},
        {"stride 0", onX("sliding_windows", kTransformShape, integersOption({{"axis", {1}}, {"size", {2}}, {"stride", {0}}})), kTransformPositions,
         "sliding_windows", "stride 0 is not positive"},
        {"size is required", onX("sliding_windows", kTransformShape, integersOption({{"axis", {1}}})), kTransformPositions, "sliding_windows",
         "the argument size is missing"},
        {"crop past the axis", onX("crop", kTransformShape, integersOption({{"crop_height", {2, 2}}, {"crop_width", {0, 0}}})), kTransformPositions, "crop",
         "crop_height [2, 2] does not fit axis 1 of [2, 3, 4]"},
        {"a negative crop", onX("crop", kTransformShape, integersOption({{"crop_height", {0, 0}}, {"crop_width", {-1, 0}}})), kTransformPositions, "crop",
         "crop_width [-1, 0] does not fit axis 2"},
        {"crop of one number", onX("crop", kTransformShape, integersOption({{"crop_height", {1}}, {"crop_width", {0, 0}}})), kTransformPositions, "crop",
         "crop_height needs 2 values, not 1"},
        {"crop of a matrix", [](BundleBuilder& b) {
             // The crop amounts are all zero and would fit any axis, so the rank of the matrix is
             // the only thing left to refuse.
             b.output(b.op("crop", {{"x", b.input("x", F32, {3, 4})}, {"crop_height", b.integers("h", {0, 0})}, {"crop_width", b.integers("w", {0, 0})}},
                           {"z", F32, {3, 4}}));
         }, {{"x", floatTensor({3, 4}, iota(12))}}, "crop", "x must have rank 3 or more, not [3, 4]"},
        {"crop of integers", [](BundleBuilder& b) {
             // The crop itself fits, taking one of two columns, so the fault has to come from the
             // int32 type.
             b.output(b.op("crop", {{"x", b.constant("x", I32, {1, 1, 2}, {1, 2})}, {"crop_height", b.integers("h", {0, 0})},
                                    {"crop_width", b.integers("w", {1, 0})}},
                           {"z", I32, {1, 1, 1}}));
         }, {}, "crop", "crops fp16 and fp32 values, not int32"},
        {"flatten2d past the rank", onX("flatten2d", kTransformShape, integersOption({{"axis", {4}}})), kTransformPositions, "flatten2d", "axis 4 is outside [-3, 3]"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing

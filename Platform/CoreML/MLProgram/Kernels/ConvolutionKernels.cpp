// conv and conv_transpose over one or two spatial axes, one matrix product per group: conv
// gathers the output positions' windows into columns (im2col), a tile of positions at a time
// when the whole would take more than its scratch bound, and multiplies the weights by them (a
// half-precision kernel with many output channels a position, packed in panels, multiplies them
// as rows instead, each position's window consecutive, and the product's result is written back
// transposed, in the product's region; so does an int8 kernel), except a depthwise conv (one
// input channel per group, several groups) or one of a few inputs an output (a subsampling
// front's first, one channel by 3 × 3 taps), which adds each tap's weighted input row into its
// output row directly, output channels on all cores (a depthwise one over a single axis with
// stride 1 sums each output plane in AVX-512 registers where the processor has them, and makes
// a batch norm and a SiLU folded in there before it stores the plane: DepthwiseTaps.hpp). One
// over a single axis with stride 1 whose
// float or half-precision kernel does not run on panels (a vocoder's dilated convolutions over
// thousands of samples) runs on the float panel kernel instead, its windows packed by each task
// straight from the input (ConvolutionPanels.hpp). A depthwise conv the interpreter folded into
// the conv before it (a subsampling front's next stage) runs on each of the first's output planes
// as it is made, in a task's own scratch, when the first is direct; after the whole result
// otherwise. A conv of one input channel and a long
// kernel (a Fourier front over raw audio: hundreds of output channels, a large stride) is one
// product over the sliding windows. conv_transpose
// multiplies the transposed weights by the input and adds each product into the output
// positions its window covers (col2im).
#include "Platform/CoreML/MLProgram/Kernels/ConvolutionKernels.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"
#include "Platform/CoreML/MLProgram/Kernels/ChannelAffine.hpp"
#include "Platform/CoreML/MLProgram/Kernels/DepthwiseTaps.hpp"
#include "Platform/CoreML/MLProgram/Products/ConvolutionPanels.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Shapes/SlidingWindow.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/StridedCopy.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace coreml::mlprogram {
namespace {

std::size_t sizeOf(std::int64_t value) { return static_cast<std::size_t>(value); }

// A half-precision kernel runs on its panels when it has at least this many rows (output channels
// of a group) per output position (see conv).
constexpr std::size_t kPanelKernelRowsPerPosition = 4;
// An int8 kernel runs on its panels over any number of positions: the integer product over the
// image's columns ran 0.98-2.7 times as long (bench_mlprogram's BM_PointwiseConvInt8: the layer's
// 1024 channels over 376 and 752 frames, a subsampling front's 256 over 188 and 6016 positions).
// A convolution of at most this many inputs an output (input channels of a group × taps) is
// computed directly (directConv): unfolded for a product, such a front's first conv over the mel
// image spent its time copying windows and writing a 9-deep product's results.
constexpr std::size_t kDirectConvDepth = 16;

struct Operands {
    Tensor x, weight;
    std::vector<std::int64_t> kernels;  // the weight's spatial sizes
};

// x [N, C, W] or [N, C, H, W] and a weight of its rank.
void checkRanks(const OpInputs& op, const Shape& x, const Shape& weight) {
    if (x.size() != 3 && x.size() != 4) op.fail("x must be [N, C, W] or [N, C, H, W], not " + shapeText(x) + ".");
    if (weight.size() != x.size()) op.fail("the weight " + shapeText(weight) + " must have x's rank.");
}

Operands readOperands(const OpInputs& op) {
    Operands operands{asFloats(op.tensor("x")), asFloats(op.tensor("weight")), {}};
    checkRanks(op, operands.x.shape(), operands.weight.shape());
    operands.kernels.assign(operands.weight.shape().begin() + 2, operands.weight.shape().end());
    return operands;
}

// conv's groups, which must divide x's channels and the weight's output channels, the weight
// holding each group's input channels.
std::int64_t convolutionGroups(const OpInputs& op, const Shape& x, const Shape& weight) {
    const std::int64_t groups = op.integer("groups", 1);
    if (groups < 1 || x[1] % groups || weight[0] % groups || weight[1] != x[1] / groups)
        op.fail("x " + shapeText(x) + ", weight " + shapeText(weight) + " and groups " + std::to_string(groups) + " disagree.");
    return groups;
}

Shape outputShape(std::int64_t batch, std::int64_t channels, const std::vector<WindowAxis>& axes) {
    Shape shape{batch, channels};
    for (const auto& axis : axes) shape.push_back(axis.output);
    return shape;
}

// The bias argument (one value per output channel) as floats, or an empty tensor without one.
Tensor biasOf(const OpInputs& op, std::int64_t channels) {
    const Tensor* given = op.optionalTensor("bias");
    if (!given) return {};
    Tensor bias = asFloats(*given);
    if (bias.count() != sizeOf(channels)) op.fail("the bias must have one value per output channel.");
    return bias;
}

void addBias(const OpInputs& op, float* out, std::int64_t batch, std::int64_t channels, std::size_t positions) {
    const Tensor bias = biasOf(op, channels);
    if (bias.empty()) return;
    const float* values = bias.floats();
    const std::size_t planes = sizeOf(batch * channels);
    parallelFor(planes, std::max<std::size_t>(1, (std::size_t(1) << 16) / std::max<std::size_t>(positions, 1)),
                [&](std::size_t begin, std::size_t end) {
        for (std::size_t plane = begin; plane < end; ++plane) {
            const float value = values[plane % sizeOf(channels)];
            float* row = out + plane * positions;
            for (std::size_t p = 0; p < positions; ++p) row[p] += value;
        }
    });
}

// The outputs o in [0, outputs) whose input o × stride + offset lies in [0, input), as [first, end).
std::pair<std::int64_t, std::int64_t> outputsInside(std::int64_t offset, std::int64_t stride, std::int64_t input,
                                                    std::int64_t outputs) {
    const std::int64_t first = std::min(offset >= 0 ? 0 : (stride - 1 - offset) / stride, outputs);
    const std::int64_t end = input - offset <= 0 ? 0 : (input - offset - 1) / stride + 1;
    return {first, std::clamp(end, first, outputs)};
}

// The steps a folded finish makes of each plane's sums, in this order, as finishPlane makes
// them: with `roundToHalf` the sums rounded to half precision; a batch norm, rounded; a SiLU,
// rounded.
struct RegisterFinish {
    bool roundToHalf = false;
    const ChannelAffine* norm = nullptr;
    bool silu = false;
};

// A convolution whose every output reads few inputs (a depthwise one, or one of a few input
// channels such as a subsampling front's first over the mel image), computed directly:
// out[n, oc, oh, ow] = Σ over the group's input channels ic, then the taps (kh, kw) in order, of
// weight[oc, ic, kh, kw] · x[n, ic, ih, iw], then the bias added. A task takes a few output
// planes of one group: it zeroes them and walks the input rows once, each row split by column
// phase under the width's stride (columns j, j + stride, ...) so that every tap's inputs along
// an output row are consecutive; each output element still gets its taps in (ic, kh, kw) order,
// whatever the tasks.
struct DirectConv {
    const float* in;
    const float* weights;  // [outChannels, channels / groups, kernel height, kernel width]
    const float* bias;     // one a channel, or nullptr
    float* out;
    std::int64_t batch, channels, outChannels, groups;
    WindowAxis h, w;
    // Called on each task's output planes once they are whole (the planes [first, first + count)
    // of the output, batch by batch), or nothing.
    const std::function<void(std::size_t first, std::size_t count)>* finish = nullptr;
    // Steps folded in after the bias that a convolution along one axis makes in the registers
    // that sum each plane (runsAlongOneAxis), or nothing.
    const RegisterFinish* inRegisters = nullptr;
};

// Whether a direct convolution sums each output plane in registers (depthwiseTaps): one input
// plane an output, one axis, stride 1, where the processor has the registers.
bool runsAlongOneAxis(const DirectConv& conv) {
    return conv.channels == conv.groups && conv.h.input == 1 && conv.h.kernel == 1 && conv.h.output == 1 &&
           conv.h.padBegin == 0 && conv.w.stride == 1 && depthwiseTapsRun();
}

// Planes of one group a task takes: a thirty-second of the group's (so that a front's first conv
// of hundreds of output channels over one input splits the input rows' phases among a few
// dozen tasks), and of those tasks as many to a chunk of the region as make some tens of
// microseconds of work (a depthwise conv of 1024 channels over 188 frames, kernel 9: 19).
constexpr std::size_t kDirectConvTasksPerGroup = 32;
constexpr std::size_t kDirectConvWorkPerChunk = std::size_t(1) << 15;

// Where one kernel column's taps read along an output row: outputs [first, last) read the
// row's phase `phase` from place first + shift on.
struct ColumnTap {
    std::size_t first, last, phase;
    std::int64_t shift;
};
// An input row's reach: output row `outputRow` through kernel row `kernelRow`.
struct RowReach {
    std::size_t kernelRow, outputRow;
};

// The column taps and row reaches of one direct convolution, worked out once for its tasks.
class DirectConvPlan {
public:
    explicit DirectConvPlan(const DirectConv& conv)
        : conv_(conv), groupIn_(sizeOf(conv.channels / conv.groups)), groupOut_(sizeOf(conv.outChannels / conv.groups)),
          inputPlane_(sizeOf(conv.h.input * conv.w.input)), outputPlane_(sizeOf(conv.h.output * conv.w.output)),
          taps_(sizeOf(conv.h.kernel * conv.w.kernel)), stride_(sizeOf(conv.w.stride)),
          phaseWidth_((sizeOf(conv.w.input) + stride_ - 1) / stride_),
          alongOneAxis_(runsAlongOneAxis(conv)),
          reachesFrom_(sizeOf(conv.h.input) + 1, 0) {
        const WindowAxis &h = conv.h, &w = conv.w;
        // Output ow reads column ow · stride + offset: phase p of it, at place ow + shift there.
        for (std::int64_t kw = 0; kw < w.kernel; ++kw) {
            const std::int64_t offset = kw * w.dilation - w.padBegin;
            const auto [first, last] = outputsInside(offset, w.stride, w.input, w.output);
            const std::int64_t phase = ((offset % w.stride) + w.stride) % w.stride;
            columnTaps_.push_back({sizeOf(first), sizeOf(last), sizeOf(phase), (offset - phase) / w.stride});
        }
        // The output rows each input row reaches, kernel row by kernel row (in order, so that each
        // output element meets its taps in order).
        for (std::int64_t ih = 0; ih < h.input; ++ih) {
            for (std::int64_t kh = 0; kh < h.kernel; ++kh) {
                const std::int64_t reach = ih - kh * h.dilation + h.padBegin;
                if (reach >= 0 && reach % h.stride == 0 && reach / h.stride < h.output)
                    reaches_.push_back({sizeOf(kh), sizeOf(reach / h.stride)});
            }
            reachesFrom_[sizeOf(ih) + 1] = reaches_.size();
        }
    }

    std::size_t groupIn() const { return groupIn_; }
    std::size_t groupOut() const { return groupOut_; }
    std::size_t outputPlane() const { return outputPlane_; }
    std::size_t taps() const { return taps_; }
    // The scratch a task's row phases take.
    std::vector<float> phases() const { return std::vector<float>(stride_ > 1 ? stride_ * phaseWidth_ : 0); }

    // The floats a row's phases take (splitImage).
    std::size_t splitRow() const { return stride_ * phaseWidth_; }
    // The first `count` planes of the convolution's input split by column phase row by row, as
    // convolve splits each row it reads, into `split` (count · input rows · splitRow() floats):
    // for an image many tasks read, split once.
    void splitImage(std::size_t count, float* split) const {
        const std::size_t rows = sizeOf(conv_.h.input), width = sizeOf(conv_.w.input);
        parallelFor(count * rows, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(width, 1)),
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t row = begin; row < end; ++row)
                            splitPhases(conv_.in + row * width, width, stride_, split + row * splitRow(), phaseWidth_);
                    });
    }

    // The output planes [firstOut, endOut) of one group, into `planes`, from the group's input
    // planes `image` (or their rows split already, `split`, from splitImage): zeroed, each input
    // row's taps added in order, then the bias.
    void convolve(const float* image, std::size_t firstOut, std::size_t endOut, float* planes, std::vector<float>& phases,
                  const float* split = nullptr) const {
        const WindowAxis& w = conv_.w;
        if (alongOneAxis_) {
            for (std::size_t oc = firstOut; oc < endOut; ++oc) {
                PlaneFinish finish{.hasBias = conv_.bias != nullptr, .bias = conv_.bias ? conv_.bias[oc] : 0.0f};
                if (const RegisterFinish* steps = conv_.inRegisters) {
                    finish.roundToHalf = steps->roundToHalf;
                    finish.silu = steps->silu;
                    if (steps->norm)
                        finish.normalizes = true, finish.mean = steps->norm->mean[oc], finish.scale = steps->norm->scale[oc],
                        finish.shift = steps->norm->shift[oc];
                }
                depthwiseTaps(image, sizeOf(w.input), conv_.weights + oc * taps_, taps_, sizeOf(w.dilation), sizeOf(w.padBegin),
                              finish, planes + (oc - firstOut) * outputPlane_, outputPlane_);
            }
            return;
        }
        const std::size_t rows = sizeOf(conv_.h.input);
        std::fill(planes, planes + (endOut - firstOut) * outputPlane_, 0.0f);
        for (std::size_t ic = 0; ic < groupIn_; ++ic, image += inputPlane_) {
            for (std::size_t ih = 0; ih < rows; ++ih) {
                if (reachesFrom_[ih] == reachesFrom_[ih + 1]) continue;
                const float* row = image + ih * sizeOf(w.input);
                const float* rowPhases = split ? split + (ic * rows + ih) * splitRow() : phases.data();
                if (stride_ > 1 && !split) splitPhases(row, sizeOf(w.input), stride_, phases.data(), phaseWidth_);
                for (std::size_t r = reachesFrom_[ih]; r < reachesFrom_[ih + 1]; ++r) {
                    const RowReach reach = reaches_[r];
                    for (std::size_t kw = 0; kw < columnTaps_.size(); ++kw) {
                        const ColumnTap& tap = columnTaps_[kw];
                        if (tap.first == tap.last) continue;
                        const float* source = (stride_ > 1 ? rowPhases + tap.phase * phaseWidth_ : row) + tap.first + tap.shift;
                        const std::size_t at = reach.outputRow * sizeOf(w.output) + tap.first;
                        const float* weight = conv_.weights + (firstOut * groupIn_ + ic) * taps_ + reach.kernelRow * sizeOf(w.kernel) + kw;
                        for (std::size_t oc = firstOut; oc < endOut; ++oc, weight += groupIn_ * taps_)
                            accumulateScaled(planes + (oc - firstOut) * outputPlane_ + at, source, 1, *weight, tap.last - tap.first);
                    }
                }
            }
        }
        if (conv_.bias)
            for (std::size_t oc = firstOut; oc < endOut; ++oc) {
                float* plane = planes + (oc - firstOut) * outputPlane_;
                const float value = conv_.bias[oc];
                for (std::size_t p = 0; p < outputPlane_; ++p) plane[p] += value;
            }
    }

    // The input planes of output plane `oc`'s group, batch item n.
    const float* groupImage(std::size_t n, std::size_t oc) const {
        return conv_.in + (n * sizeOf(conv_.channels) + oc / groupOut_ * groupIn_) * inputPlane_;
    }

private:
    const DirectConv& conv_;
    std::size_t groupIn_, groupOut_, inputPlane_, outputPlane_, taps_, stride_, phaseWidth_;
    // One input plane an output and one axis under stride 1 (a depthwise convolution over frames),
    // where the processor has the registers: each output plane's taps summed in them
    // (depthwiseTaps), in the same order.
    bool alongOneAxis_;
    std::vector<ColumnTap> columnTaps_;
    std::vector<std::size_t> reachesFrom_;
    std::vector<RowReach> reaches_;
};

void directConv(const DirectConv& conv) {
    const DirectConvPlan plan(conv);
    const std::size_t groupOut = plan.groupOut();
    const std::size_t planesPerTask = std::max<std::size_t>(1, groupOut / kDirectConvTasksPerGroup);
    const std::size_t tasksPerGroup = (groupOut + planesPerTask - 1) / planesPerTask;
    const std::size_t tasks = sizeOf(conv.batch * conv.groups) * tasksPerGroup;
    const std::size_t taskWork = std::max<std::size_t>(planesPerTask * plan.outputPlane() * plan.taps() * plan.groupIn(), 1);
    parallelFor(tasks, std::max<std::size_t>(1, kDirectConvWorkPerChunk / taskWork), [&](std::size_t begin, std::size_t end) {
        // A row's phases, the chunk's own (a one-dimensional input's row is the whole signal).
        std::vector<float> phases = plan.phases();
        for (std::size_t task = begin; task < end; ++task) {
            const std::size_t group = task / tasksPerGroup, n = group / sizeOf(conv.groups), g = group % sizeOf(conv.groups);
            const std::size_t firstOut = g * groupOut + task % tasksPerGroup * planesPerTask;
            const std::size_t endOut = std::min(firstOut + planesPerTask, (g + 1) * groupOut);
            float* planes = conv.out + (n * sizeOf(conv.outChannels) + firstOut) * plan.outputPlane();
            plan.convolve(plan.groupImage(n, firstOut), firstOut, endOut, planes, phases);
            if (conv.finish) (*conv.finish)(n * sizeOf(conv.outChannels) + firstOut, endOut - firstOut);
        }
    });
}

// A direct convolution `first` and a depthwise one `second` over its result (one input channel
// a group, a group for each of the first's output channels), plane by plane: a task makes one
// of the first's output planes in its own scratch, finishes it there (`finishPlane`, the
// steps folded in between) and makes the second's planes of that group from it, so that the
// first's result is never whole. Each output gets its taps in the order the two convolutions
// run one after the other give them. `first.out` is unused.
void directConvThenDepthwise(const DirectConv& first, const std::function<void(std::size_t, float*)>& finishPlane,
                             const DirectConv& second) {
    const DirectConvPlan firstPlan(first), secondPlan(second);
    const std::size_t planes = sizeOf(first.batch * first.outChannels), groupOut = secondPlan.groupOut();
    // Every output plane of a group reads all of the group's input: under a stride, its rows
    // are split by phase once, not once a plane (a front's first convolution: 256 planes of one
    // input).
    const bool splitOnce = first.w.stride > 1 && firstPlan.groupOut() > 1;
    const std::size_t inputPlanes = sizeOf(first.batch * first.channels), splitPlane = sizeOf(first.h.input) * firstPlan.splitRow();
    Tensor split;
    if (splitOnce) {
        split = Tensor::uninitialized(DType::float32, {std::int64_t(inputPlanes * splitPlane)});
        firstPlan.splitImage(inputPlanes, split.mutableFloats());
    }
    const std::size_t planeWork = std::max<std::size_t>(
        firstPlan.outputPlane() * firstPlan.taps() * firstPlan.groupIn() + secondPlan.outputPlane() * secondPlan.taps() * groupOut, 1);
    parallelFor(planes, std::max<std::size_t>(1, kDirectConvWorkPerChunk / planeWork), [&](std::size_t begin, std::size_t end) {
        std::vector<float> phases = firstPlan.phases(), secondPhases = secondPlan.phases();
        // A tensor's storage, which the process's recycler keeps for the next chunk: a plane is
        // some hundreds of kilobytes, which the heap would map afresh each time.
        Tensor scratch = Tensor::uninitialized(DType::float32, {std::int64_t(firstPlan.outputPlane())});
        float* const plane = scratch.mutableFloats();
        for (std::size_t index = begin; index < end; ++index) {
            const std::size_t n = index / sizeOf(first.outChannels), oc = index % sizeOf(first.outChannels);
            const float* splitGroup =
                splitOnce ? split.floats() + (n * sizeOf(first.channels) + oc / firstPlan.groupOut() * firstPlan.groupIn()) * splitPlane
                          : nullptr;
            firstPlan.convolve(firstPlan.groupImage(n, oc), oc, oc + 1, plane, phases, splitGroup);
            finishPlane(index, plane);
            const std::size_t firstOut = oc * groupOut;
            secondPlan.convolve(plane, firstOut, firstOut + groupOut,
                                second.out + (n * sizeOf(second.outChannels) + firstOut) * secondPlan.outputPlane(), secondPhases);
        }
    });
}

// The columns of output positions [first, first + length) (row-major over the output image):
// row (c, kh, kw) holds, for each of them, the input the tap (kh, kw) of channel c reads there
// (zero in the padding), `length` to a row.
void unfoldWindows(const float* image, float* columns, std::size_t channels, std::size_t inputPlane,
                   const WindowAxis& h, const WindowAxis& w, std::size_t first, std::size_t length) {
    const std::size_t outputWidth = sizeOf(w.output);
    float* row = columns;
    for (std::size_t c = 0; c < channels; ++c)
        for (std::int64_t kh = 0; kh < h.kernel; ++kh)
            for (std::int64_t kw = 0; kw < w.kernel; ++kw, row += length) {
                std::size_t p = first;
                while (p < first + length) {
                    const auto oh = static_cast<std::int64_t>(p / outputWidth);
                    const std::size_t rowStart = p % outputWidth;
                    const std::size_t rowEnd = std::min(outputWidth, rowStart + (first + length - p));
                    const std::int64_t ih = oh * h.stride + kh * h.dilation - h.padBegin;
                    float* target = row + (p - first);
                    if (ih < 0 || ih >= h.input) {
                        std::fill(target, target + (rowEnd - rowStart), 0.0f);
                    } else {
                        const float* source = image + c * inputPlane + sizeOf(ih * w.input);
                        for (std::size_t ow = rowStart; ow < rowEnd; ++ow) {
                            const std::int64_t iw = std::int64_t(ow) * w.stride + kw * w.dilation - w.padBegin;
                            target[ow - rowStart] = iw >= 0 && iw < w.input ? source[iw] : 0.0f;
                        }
                    }
                    p += rowEnd - rowStart;
                }
            }
}

// A factor that broadcasts to a convolution's result [N, C, spatial...] (a folded mask), plane by
// plane: each of its axes is 1 or the result's.
class PlaneFactor {
public:
    PlaneFactor(const OpInputs& op, Tensor factor, const Shape& result) : factor_(asFloats(factor)) {
        const Shape& given = factor_.shape();
        if (given.size() > result.size()) op.fail("the mask " + shapeText(given) + " does not fit the result " + shapeText(result) + ".");
        Shape shape(result.size() - given.size(), 1);
        shape.insert(shape.end(), given.begin(), given.end());
        for (std::size_t k = 0; k < shape.size(); ++k)
            if (shape[k] != 1 && shape[k] != result[k])
                op.fail("the mask " + shapeText(given) + " does not fit the result " + shapeText(result) + ".");
        batch_ = sizeOf(shape[0]);
        channels_ = sizeOf(shape[1]);
        rows_ = shape.size() > 3 ? sizeOf(shape[2]) : 1;
        columns_ = sizeOf(shape.back());
        resultChannels_ = sizeOf(result[1]);
        resultColumns_ = sizeOf(result.back());
    }

    // Output plane `index` (of batch item index / C, channel index % C), `positions` long,
    // multiplied in place.
    void apply(std::size_t index, float* plane, std::size_t positions) const {
        const std::size_t n = index / resultChannels_, c = index % resultChannels_;
        const float* values = factor_.floats() + ((batch_ > 1 ? n : 0) * channels_ + (channels_ > 1 ? c : 0)) * rows_ * columns_;
        for (std::size_t at = 0, row = 0; at < positions; at += resultColumns_, ++row) {
            const float* factors = values + (rows_ > 1 ? row : 0) * columns_;
            float* out = plane + at;
            if (columns_ == 1)
                for (std::size_t k = 0; k < resultColumns_; ++k) out[k] *= factors[0];
            else
                for (std::size_t k = 0; k < resultColumns_; ++k) out[k] *= factors[k];
        }
    }

private:
    Tensor factor_;
    std::size_t batch_ = 1, channels_ = 1, rows_ = 1, columns_ = 1, resultChannels_ = 1, resultColumns_ = 1;
};

// A depthwise convolution folded into the convolution before it (kFoldedDepthwisePrefix): its
// weight, bias and windows over the first's result of `inputShape`, and its result.
struct FoldedDepthwise {
    Tensor weight, bias;
    WindowAxis h, w;
    std::int64_t outChannels = 0;
    Tensor result;
};

FoldedDepthwise foldedDepthwise(const OpInputs& op, DType type, const Shape& inputShape) {
    const OpInputs depthwise = op.folded(kFoldedDepthwisePrefix);
    FoldedDepthwise folded;
    folded.weight = asFloats(depthwise.tensor("weight"));
    const Shape& kernel = folded.weight.shape();
    const std::int64_t channels = inputShape[1], groups = depthwise.integer("groups", 1);
    if (kernel.size() != inputShape.size() || groups != channels || kernel[1] != 1 || kernel[0] % channels)
        depthwise.fail("the folded depthwise weight " + shapeText(kernel) + " with groups " + std::to_string(groups) +
                       " does not fit its input " + shapeText(inputShape) + ".");
    folded.outChannels = kernel[0];
    std::vector<WindowAxis> spatial =
        windowAxes(depthwise, inputShape, std::vector<std::int64_t>(kernel.begin() + 2, kernel.end()), true);
    slideWindows(depthwise, spatial);
    const auto axes = withUnitAxes(spatial, 2);
    folded.h = axes[0];
    folded.w = axes[1];
    folded.bias = biasOf(depthwise, folded.outChannels);
    folded.result = Tensor::uninitialized(type, outputShape(inputShape[0], folded.outChannels, spatial));
    return folded;
}

// The folded depthwise convolution over `in`, `batch` items of `channels` planes, into its result.
DirectConv depthwiseConv(FoldedDepthwise& folded, const float* in, std::int64_t batch, std::int64_t channels) {
    return {in, folded.weight.floats(), folded.bias.empty() ? nullptr : folded.bias.floats(), folded.result.mutableFloats(),
            batch, channels, folded.outChannels, channels, folded.h, folded.w};
}

// The folded depthwise convolution over all of the first's result, which is first rounded to its
// type as the first step's result would be.
Tensor depthwiseOver(FoldedDepthwise& folded, Tensor& input) {
    input.roundToHalf();
    directConv(depthwiseConv(folded, input.floats(), input.shape()[0], input.shape()[1]));
    return std::move(folded.result);
}

// The gated linear unit of a convolution's result `full` [N, 2C, ...] (kFoldedGate): [N, C, ...],
// channel c the first half's c times the sigmoid of the second half's c, each step's values
// rounded for a half-precision result as its own step rounds them.
Tensor gatedHalves(const OpInputs& op, const Tensor& full) {
    const Shape& shape = full.shape();
    if (shape.size() < 2 || shape[1] % 2 != 0)
        op.fail("a gate folded in needs two halves of channels; the convolution made " + shapeText(shape) + ".");
    Shape halved = shape;
    halved[1] /= 2;
    Tensor result = Tensor::uninitialized(full.dtype(), halved);
    const std::size_t channels = sizeOf(halved[1]), plane = channels ? result.count() / (sizeOf(halved[0]) * channels) : 0;
    const bool half = full.dtype() == DType::float16;
    const float* in = full.floats();
    float* out = result.mutableFloats();
    parallelFor(sizeOf(halved[0]) * channels, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(plane, 1)),
                [&](std::size_t begin, std::size_t end) {
        thread_local std::vector<float> gates;
        gates.resize(plane);
        for (std::size_t index = begin; index < end; ++index) {
            const std::size_t item = index / channels, channel = index % channels;
            const float* first = in + (item * 2 * channels + channel) * plane;
            float* to = out + index * plane;
            applyFloatFunction(FloatFunction::sigmoid, first + channels * plane, gates.data(), plane);
            if (half) accelerate::roundToHalfPrecision({gates.data(), plane});
            combineFloats(FloatOperation::mul, first, false, gates.data(), false, to, plane);
            if (half) accelerate::roundToHalfPrecision({to, plane});
        }
    });
    if (half) result.markRoundedToHalf();
    return result;
}

// The convolution; `residual` (a sum folded in after it, of its result's shape as written) is
// added by the road that writes the result by positions as it makes it, which then sets `added`;
// a gate folded in (kFoldedGate) is made by the road on the kernel's panels that writes whole
// planes, which then sets `gated` (any other road leaves it to the caller, over the whole result).
std::vector<Tensor> convolved(const OpInputs& op, const Tensor* residual, bool& added, bool& gated) {
    Operands operands = readOperands(op);
    // Transposes folded in (foldTransposesIntoProducts): x as the program made it before its
    // transpose, and the order the result is written in. The pointwise road on the kernel's
    // panels reads such an x's positions where they lie and writes such a result's positions as
    // its rows; any other road runs on x transposed here and transposes its result at the end.
    const std::vector<std::int64_t> inputOrder = op.has(kFoldedTransposeX) ? op.integers(kFoldedTransposeX) : std::vector<std::int64_t>{};
    const std::vector<std::int64_t> resultOrder =
        op.has(kFoldedResultTranspose) ? op.integers(kFoldedResultTranspose) : std::vector<std::int64_t>{};
    Tensor stored = operands.x;
    const Shape xShape = inputOrder.empty() ? stored.shape() : permutedAxes(op, stored.shape(), inputOrder).shape;
    checkRanks(op, xShape, operands.weight.shape());
    const Tensor &x = operands.x, &weight = operands.weight;
    const std::int64_t groups = convolutionGroups(op, xShape, weight.shape());
    const std::int64_t batch = xShape[0], channels = xShape[1], outChannels = weight.shape()[0];
    std::vector<WindowAxis> spatial = windowAxes(op, xShape, operands.kernels, true);
    slideWindows(op, spatial);
    const auto axes = withUnitAxes(spatial, 2);  // height, width; 1-D convolutions have a height of 1
    const WindowAxis &h = axes[0], &w = axes[1];

    const auto positions = sizeOf(h.output * w.output);
    const DType type = floatingResultType(op);
    const Shape shape = outputShape(batch, outChannels, spatial);
    std::optional<FoldedDepthwise> depthwise;
    if (op.has(std::string(kFoldedDepthwisePrefix) + "weight")) depthwise = foldedDepthwise(op, type, shape);
    const Tensor bias = biasOf(op, outChannels);
    const auto groupChannels = sizeOf(channels / groups);
    const auto groupOut = sizeOf(outChannels / groups);
    const auto taps = sizeOf(h.kernel * w.kernel);
    // A batch_norm, a mask and an activation the interpreter folded in, applied to each output
    // plane as the steps would, in the result's type: the convolution's values rounded (for a
    // half-precision result, unless its products rounded them as they wrote them), normalized,
    // rounded, multiplied, rounded, activated, rounded.
    const std::shared_ptr<const ChannelAffine> norm =
        op.has(std::string(kFoldedNormPrefix) + "mean") ? batchNormAffine(op, sizeOf(outChannels), kFoldedNormPrefix) : nullptr;
    const std::optional<PlaneFactor> mask =
        op.has(kFoldedMask) ? std::optional<PlaneFactor>(std::in_place, op, op.tensor(kFoldedMask), shape) : std::nullopt;
    const std::optional<FloatFunction> activation = op.followedBy();
    const bool half = type == DType::float16;
    bool productsRounded = false;
    const std::function<void(std::size_t, float*)> finishPlane = [&](std::size_t index, float* plane) {
        const auto rounded = [&] {
            if (half) accelerate::roundToHalfPrecision({plane, positions});
        };
        if (!productsRounded) rounded();
        if (norm) norm->apply(index % sizeOf(outChannels), plane, plane, positions), rounded();
        if (mask) mask->apply(index, plane, positions), rounded();
        if (activation) applyFloatFunction(*activation, plane, plane, positions), rounded();
    };
    const bool finishes = norm || mask || activation;
    const bool direct = (groups == channels && groups > 1) || groupChannels * taps <= kDirectConvDepth;
    bool inputAsStored = !inputOrder.empty();
    // A pointwise convolution (one tap, stride 1, no padding) reads its image as the columns.
    const bool pointwise = taps == 1 && h.stride == 1 && w.stride == 1 && h.padBegin == 0 && w.padBegin == 0 &&
                           h.output == h.input && w.output == w.input;
    // A layer norm folded in (kFoldedRowNormPrefix: x is the norm's input, the rows of its last
    // axis normalized) is made as the frames are written as the product's vectors where the
    // pointwise road on the kernel's panels reads them in place (below); every other road reads
    // x normalized whole first, as the norm's step made it.
    const auto rowNorm = stored.rank() > 0 ? foldedRowNorm(op, sizeOf(stored.shape().back())) : nullptr;
    bool normsVectors = false;
    if (rowNorm) {
        const MatrixElements kernel = matrixElements(weight);
        const std::size_t depth = groupChannels * taps;
        normsVectors = !direct && pointwise && inputAsStored && batch == 1 && groups == 1 &&
                       (kernel.quantized || groupOut >= kPanelKernelRowsPerPosition * positions) &&
                       leftWeightRunsOnVectors(kernel, depth) && convolutionTilePositions(depth, groupOut, positions) >= positions;
        if (!normsVectors) {
            Tensor normalized = Tensor::uninitialized(type, stored.shape());
            const std::size_t k = sizeOf(stored.shape().back());
            normalizeActivations(rowNorm->over(stored.floats(), normalized.mutableFloats(), type == DType::float16),
                                 k ? stored.count() / k : 0, k);
            if (type == DType::float16) normalized.markRoundedToHalf();
            operands.x = stored = normalized;
        }
    }
    const auto materializeInput = [&] {
        if (inputAsStored) operands.x = transposedCopy(op, stored, inputOrder), inputAsStored = false;
    };
    // A result in the order it was made, then transposed to the order folded in.
    const auto inResultOrder = [&](Tensor result) {
        return resultOrder.empty() ? result : transposedCopy(op, result, resultOrder);
    };
    if (direct) materializeInput();
    // Only the direct road reads the weight as floats (a compact weight's floats are a copy).
    const auto directly = [&](float* out, const std::function<void(std::size_t, std::size_t)>* finish) {
        return DirectConv{x.floats(), weight.floats(), bias.empty() ? nullptr : bias.floats(), out, batch,
                          channels, outChannels, groups, h, w, finish};
    };
    // The norm and a SiLU folded in, made in the registers that sum each plane where the
    // convolution runs along one axis (nothing else folded in with them).
    const RegisterFinish inRegisters{.roundToHalf = half, .norm = norm.get(), .silu = activation == FloatFunction::silu};
    const bool finishesInRegisters =
        direct && finishes && !mask && (!activation || inRegisters.silu) && runsAlongOneAxis(directly(nullptr, nullptr));
    if (direct && depthwise) {
        directConvThenDepthwise(directly(nullptr, nullptr), finishPlane, depthwiseConv(*depthwise, nullptr, batch, outChannels));
        return {inResultOrder(std::move(depthwise->result))};
    }
    // Every element is written by a product, which adds the bias tile by tile, or by directConv.
    Tensor result;
    float* planesOut = nullptr;
    const auto makeResult = [&](const Shape& resultShape) {
        result = Tensor::uninitialized(type, resultShape);
        planesOut = result.mutableFloats();
    };
    const std::function<void(std::size_t, std::size_t)> finishPlanes = [&](std::size_t from, std::size_t count) {
        for (std::size_t index = from; index < from + count; ++index) finishPlane(index, planesOut + index * positions);
    };
    // A product's result (its planes whole) finished: the steps folded in applied plane by plane,
    // the folded depthwise convolution run over it, the transpose folded in made.
    const auto finished = [&](Tensor& made) -> std::vector<Tensor> {
        if (finishes) {
            const std::size_t planes = sizeOf(batch * outChannels);
            parallelFor(planes, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(positions, 1)),
                        [&](std::size_t begin, std::size_t end) { finishPlanes(begin, end - begin); });
            if (half) made.markRoundedToHalf();
        }
        if (depthwise) return {inResultOrder(depthwiseOver(*depthwise, made))};
        return {inResultOrder(made)};
    };
    if (direct) {
        makeResult(shape);
        DirectConv conv = directly(planesOut, finishes && !finishesInRegisters ? &finishPlanes : nullptr);
        if (finishesInRegisters) conv.inRegisters = &inRegisters;
        directConv(conv);
        if (finishes && half) result.markRoundedToHalf();
        if (depthwise) return {inResultOrder(depthwiseOver(*depthwise, result))};
        return {inResultOrder(result)};
    }
    const auto inputPlane = sizeOf(h.input * w.input);
    const std::size_t columnRows = groupChannels * taps;
    const MatrixElements kernel = matrixElements(weight);
    // A kernel on packed panels multiplies the positions' windows as rows, each of its columnRows
    // consecutive, the product computed as its transpose (multiplyWeightByVectors): a pointwise
    // convolution's image is transposed into them, any other's windows unfolded and transposed.
    // That pays where the kernel outweighs the windows (a layer's pointwise convolutions over a
    // window of 126 or 188 frames): oneDNN's sgemm would widen the whole kernel for few
    // products per element. Over many positions (a 60 s window's 752 frames, a subsampling
    // front's image) the widening is a small part and sgemm outruns the panel kernel, which
    // widens the kernel's halves in registers for every 6 positions (bench_mlprogram's
    // BM_PointwiseConvFp16). A half-precision kernel packed already is widened there from its
    // panels, so a model run on both kinds of window keeps it once (its file's pages, handed back,
    // stay so); an int8 kernel always runs on its panels (above), its file's pages handed back
    // once they are packed.
    const bool onVectors =
        (kernel.quantized || groupOut >= kPanelKernelRowsPerPosition * positions) && leftWeightRunsOnVectors(kernel, columnRows);
    // Windows over one axis (not a pointwise convolution's, which need no unfolding) of a float or
    // half-precision kernel, elsewhere unfolded and multiplied by oneDNN's sgemm, run on the float
    // panel kernel, each task packing its positions' windows straight from the input.
    if (!onVectors && !pointwise && !kernel.quantized && !kernel.palettized && convolvesOnFloatPanels(h, w)) {
        materializeInput();
        makeResult(shape);
        const bool rounds = type == DType::float16;
        convolveOnFloatPanels({x.floats(), weight.floats(), bias.empty() ? nullptr : bias.floats(), planesOut, batch, channels,
                               outChannels, groups, w, rounds});
        if (rounds) result.markRoundedToHalf();
        productsRounded = rounds;
        return finished(result);
    }
    const std::size_t span = pointwise && !onVectors ? positions : convolutionTilePositions(columnRows, groupOut, positions);
    const bool tiled = span < positions;
    // The roads that read a folded transpose's x in place and write its result's positions as rows.
    const bool asPositions = pointwise && batch == 1 && groups == 1 && !tiled;
    if (!asPositions) materializeInput();
    const bool resultAsPositions = asPositions && onVectors && !resultOrder.empty() && !finishes && !depthwise;
    // The gate folded in, made as the planes are written (nothing else is folded in with it).
    const bool gatesPlanes = op.has(kFoldedGate) && asPositions && onVectors && !resultAsPositions && !finishes && !depthwise &&
                             resultOrder.empty() && outChannels % 2 == 0;
    Shape gatedShape = shape;
    gatedShape[1] /= 2;
    makeResult(resultAsPositions ? permutedAxes(op, shape, resultOrder).shape : gatesPlanes ? gatedShape : shape);
    // Every element of the scratch is written before it is read. It comes from the process's
    // recycler, as a tensor's storage: the heap would map some megabytes afresh for each call.
    Tensor columnScratch =
        Tensor::uninitialized(DType::float32, {std::int64_t(pointwise && !onVectors ? 0 : columnRows * span)});
    float* const columns = columnScratch.mutableFloats();
    std::vector<float> tileResult(tiled && !onVectors ? groupOut * span : 0);
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const bool roundToHalf = result.dtype() == DType::float16 && columnRows > 0;
    const ActivationNorm vectorNorm = normsVectors ? rowNorm->over(in, nullptr, type == DType::float16) : ActivationNorm{};
    for (std::int64_t n = 0; n < batch; ++n)
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* image = in + (sizeOf(n * channels) + sizeOf(g) * groupChannels) * inputPlane;
            float* planes = out + (sizeOf(n * outChannels) + sizeOf(g) * groupOut) * positions;
            const bool addsResidual = resultAsPositions && residual && residual->shape() == result.shape();
            const ProductEpilogue groupBias{.rows = bias.empty() ? nullptr : bias.floats() + sizeOf(g) * groupOut,
                                            .roundToHalf = roundToHalf,
                                            .addend = addsResidual ? residual->floats() : nullptr,
                                            .addendStride = sizeOf(outChannels),
                                            .gate = gatesPlanes};
            added = added || addsResidual;
            gated = gatesPlanes;
            for (std::size_t first = 0; first < positions; first += span) {
                const std::size_t length = std::min(span, positions - first);
                if (onVectors) {
                    const auto writeWindows = [&](std::size_t from, std::size_t count, float* rows) {
                        if (inputAsStored && normsVectors)
                            return normalizeActivationRows(vectorNorm, first + from, count, columnRows, rows);
                        if (inputAsStored) return std::copy_n(in + (first + from) * columnRows, count * columnRows, rows), void();
                        if (pointwise) return transposeFloats(image + first + from, positions, count, columnRows, rows, columnRows);
                        thread_local std::vector<float> unfolded;
                        unfolded.resize(columnRows * count);
                        unfoldWindows(image, unfolded.data(), groupChannels, inputPlane, h, w, first + from, count);
                        transposeFloats(unfolded.data(), count, count, columnRows, rows, columnRows);
                    };
                    multiplyWeightByVectors(kernel.from(sizeOf(g) * groupOut * columnRows), groupOut, columnRows, length,
                                            writeWindows, columns, resultAsPositions ? out : planes + first,
                                            resultAsPositions ? sizeOf(outChannels) : positions, groupBias,
                                            resultAsPositions ? ResultLayout::byVector : ResultLayout::byWeightRow);
                    continue;
                }
                if (!pointwise) unfoldWindows(image, columns, groupChannels, inputPlane, h, w, first, length);
                multiplyMatrices(kernel.from(sizeOf(g) * groupOut * columnRows), false,
                                 pointwise ? (inputAsStored ? in : image) : columns, inputAsStored,
                                 tiled ? tileResult.data() : planes, groupOut, columnRows, length, groupBias);
                if (tiled)
                    for (std::size_t oc = 0; oc < groupOut; ++oc)
                        std::copy_n(tileResult.data() + oc * length, length, planes + oc * positions + first);
            }
        }
    if (roundToHalf) result.markRoundedToHalf();
    if (resultAsPositions) return {result};
    productsRounded = roundToHalf;
    return finished(result);
}

std::vector<Tensor> conv(const OpInputs& op) {
    Tensor residual;
    if (const Tensor* given = op.optionalTensor(kFoldedAddend)) residual = asFloats(*given);
    // The gate's argument (the split's axis, checked by the fold) says only that it is folded in.
    const bool gate = op.optionalTensor(kFoldedGate) != nullptr;
    bool added = false, gated = false;
    std::vector<Tensor> results = convolved(op, residual.empty() ? nullptr : &residual, added, gated);
    if (gate && !gated) results[0] = gatedHalves(op, results[0]);
    if (residual.empty() || added) return results;
    // Any other road: the sum after the result is whole, as the add's own kernel makes it.
    Tensor sum = Tensor::uninitialized(results[0].dtype(), broadcastShapes(op, results[0].shape(), residual.shape()));
    combineBroadcastFloats(FloatOperation::add, results[0], residual, sum);
    return {sum};
}

// The output size of each axis of a transposed convolution and the padding cropped from the
// full result, (input - 1) × stride + span long: none for pad_type valid, pad for custom, and
// for same what leaves input × stride, split evenly with the odd element at the end.
// output_shape, when given, fixes the output sizes (same then crops to fit them).
void transposedWindows(const OpInputs& op, std::vector<WindowAxis>& axes, std::int64_t batch, std::int64_t outChannels) {
    const auto padType = op.text("pad_type", "valid");
    const auto explicitPad = integersOr(op, "pad", 2 * axes.size(), 0);
    std::optional<std::vector<std::int64_t>> fixed;
    if (op.has("output_shape")) {
        fixed = op.integers("output_shape");
        if (fixed->size() != axes.size() + 2 || (*fixed)[0] != batch || (*fixed)[1] != outChannels)
            op.fail("output_shape " + shapeText(*fixed) + " must be [" + std::to_string(batch) + ", " +
                    std::to_string(outChannels) + "] followed by one size per spatial axis.");
    }
    for (std::size_t k = 0; k < axes.size(); ++k) {
        WindowAxis& axis = axes[k];
        std::int64_t full = 0;
        if (__builtin_mul_overflow(axis.input - 1, axis.stride, &full) || __builtin_add_overflow(full, axis.span(), &full))
            op.fail("an input of " + std::to_string(axis.input) + " with stride " + std::to_string(axis.stride) +
                    " makes an output larger than any tensor.");
        if (padType == "valid") {
            axis.output = full;
        } else if (padType == "custom") {
            axis.padBegin = explicitPad[2 * k];
            axis.padEnd = explicitPad[2 * k + 1];
            if (axis.padBegin < 0 || axis.padEnd < 0) op.fail("padding must not be negative.");
            axis.output = full - axis.padBegin - axis.padEnd;
        } else if (padType == "same") {
            if (__builtin_mul_overflow(axis.input, axis.stride, &axis.output))
                op.fail("an input of " + std::to_string(axis.input) + " with stride " + std::to_string(axis.stride) +
                        " makes an output larger than any tensor.");
        } else {
            op.fail("unknown pad_type \"" + padType + "\".");
        }
        if (fixed) axis.output = (*fixed)[2 + k];
        if (padType == "same") {
            const std::int64_t total = std::max<std::int64_t>(full - axis.output, 0);
            axis.padBegin = total / 2;
            axis.padEnd = total - axis.padBegin;
        }
        if (axis.output < 0)
            op.fail("spatial axis " + std::to_string(k) + " would have " + std::to_string(axis.output) + " positions.");
    }
}

std::vector<Tensor> convTranspose(const OpInputs& op) {
    const Operands operands = readOperands(op);
    const Tensor &x = operands.x, &weight = operands.weight;
    const std::int64_t groups = op.integer("groups", 1);
    const std::int64_t batch = x.shape()[0], channels = x.shape()[1], groupOutChannels = weight.shape()[1];
    std::int64_t outChannels = 0;
    if (groups < 1 || channels % groups || weight.shape()[0] != channels ||
        __builtin_mul_overflow(groupOutChannels, groups, &outChannels))
        op.fail("x " + shapeText(x.shape()) + ", weight " + shapeText(weight.shape()) + " and groups " +
                std::to_string(groups) + " disagree.");
    std::vector<WindowAxis> spatial = windowAxes(op, x.shape(), operands.kernels, true);
    transposedWindows(op, spatial, batch, outChannels);
    const auto axes = withUnitAxes(spatial, 2);
    const WindowAxis &h = axes[0], &w = axes[1];

    Tensor result = Tensor::zeros(floatingResultType(op), outputShape(batch, outChannels, spatial));
    const auto groupChannels = sizeOf(channels / groups);
    const auto groupOut = sizeOf(groupOutChannels);
    const auto taps = sizeOf(h.kernel * w.kernel);
    const auto inputPlane = sizeOf(h.input * w.input);
    const auto outputPlane = sizeOf(h.output * w.output);
    const Shape columnsShape{groupOutChannels, static_cast<std::int64_t>(taps), static_cast<std::int64_t>(inputPlane)};
    // Every element is written by the product before it is read; from the recycler, as above.
    Tensor columnScratch =
        Tensor::uninitialized(DType::float32, {std::int64_t(limitedElementCount(columnsShape, sizeof(float)))});
    float* const columns = columnScratch.mutableFloats();
    const float* in = x.floats();
    const float* kernel = weight.floats();
    float* out = result.mutableFloats();
    for (std::int64_t n = 0; n < batch; ++n)
        for (std::int64_t g = 0; g < groups; ++g) {
            // columns[(oc, tap), input position] = Σ over the group's input channels ic of
            // weight[ic, oc, tap] · x[ic, input position].
            multiplyMatrices(kernel + sizeOf(g) * groupChannels * groupOut * taps, true,
                             in + (sizeOf(n * channels) + sizeOf(g) * groupChannels) * inputPlane, false, columns,
                             groupOut * taps, groupChannels, inputPlane);
            float* planes = out + (sizeOf(n * outChannels) + sizeOf(g) * groupOut) * outputPlane;
            // Each output plane gathers its taps' rows on one core, in the same order on any.
            parallelFor(groupOut, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(taps * inputPlane, 1)),
                        [&](std::size_t begin, std::size_t end) {
                for (std::size_t oc = begin; oc < end; ++oc)
                    for (std::int64_t kh = 0; kh < h.kernel; ++kh)
                        for (std::int64_t kw = 0; kw < w.kernel; ++kw) {
                            const float* row = columns + ((oc * sizeOf(h.kernel) + sizeOf(kh)) * sizeOf(w.kernel) + sizeOf(kw)) * inputPlane;
                            float* plane = planes + oc * outputPlane;
                            // The inputs whose output along the width lies inside it, worked out once a tap.
                            const std::int64_t offset = kw * w.dilation - w.padBegin;
                            const auto [firstIw, endIw] = outputsInside(offset, w.stride, w.output, w.input);
                            for (std::int64_t ih = 0; ih < h.input; ++ih) {
                                const std::int64_t oh = ih * h.stride + kh * h.dilation - h.padBegin;
                                if (oh < 0 || oh >= h.output) continue;
                                const std::int64_t base = oh * w.output + offset;
                                const float* from = row + sizeOf(ih * w.input);
                                for (std::int64_t iw = firstIw; iw < endIw; ++iw) plane[sizeOf(base + iw * w.stride)] += from[iw];
                            }
                        }
            });
        }
    addBias(op, out, batch, outChannels, outputPlane);
    return {result};
}

// The shape of conv's result: [N, output channels, spatial sizes...].
std::vector<Tensor> convolutionShape(const OpInputs& op) {
    const Tensor &x = op.tensor("x"), &weight = op.tensor("weight");
    checkRanks(op, x.shape(), weight.shape());
    convolutionGroups(op, x.shape(), weight.shape());
    std::vector<WindowAxis> spatial =
        windowAxes(op, x.shape(), std::vector<std::int64_t>(weight.shape().begin() + 2, weight.shape().end()), true);
    slideWindows(op, spatial);
    const Shape shape = outputShape(x.shape()[0], weight.shape()[0], spatial);
    Tensor result = Tensor::zeros(DType::int32, {std::int64_t(shape.size())});
    for (std::size_t k = 0; k < shape.size(); ++k) result.mutableInts()[k] = int32Result(op, shape[k]);
    return {result};
}

}  // namespace

const Kernel& convolutionShapeKernel() {
    static const Kernel kernel = convolutionShape;
    return kernel;
}

std::size_t convolutionTilePositions(std::size_t columnRows, std::size_t outChannels, std::size_t positions) {
    if (columnRows == 0 || positions <= kConvolutionScratchFloats / columnRows) return positions;
    return std::max<std::size_t>(kConvolutionScratchFloats / (columnRows + outChannels), 1);
}

void addConvolutionKernels(KernelTable& table) {
    table["conv"] = conv;
    table["conv_transpose"] = convTranspose;
}

}  // namespace coreml::mlprogram

// Block rearrangements of [n, C, H, W] images between their channels, their spatial axes and
// their batch: depth_to_space and space_to_depth (a channel block is the outer part of the
// channel index, as TensorFlow lays it out), pixel_shuffle and pixel_unshuffle (the inner part,
// as PyTorch does), and space_to_batch and batch_to_space (with padding and cropping of H and W).
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cstring>
#include <limits>

namespace coreml::mlprogram {
namespace {

struct Image {
    std::int64_t n, c, h, w;
};

Image imageOf(const OpInputs& op, const Tensor& x) {
    if (x.rank() != 4) op.fail("x must have rank 4 ([n, C, H, W]), not " + shapeText(x.shape()) + ".");
    if (!isFloating(x.dtype())) op.fail("rearranges fp16 and fp32 values, not " + dtypeName(x.dtype()) + ".");
    return {x.shape()[0], x.shape()[1], x.shape()[2], x.shape()[3]};
}

// a × b as a dimension; fails the operation when it does not fit.
std::int64_t scaledDimension(const OpInputs& op, std::int64_t a, std::int64_t b) {
    const auto product = checkedProduct(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
    if (!product || *product > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
        op.fail("a dimension of " + std::to_string(a) + " × " + std::to_string(b) + " is too large.");
    return static_cast<std::int64_t>(*product);
}

std::int64_t blockSize(const OpInputs& op, const char* name) {
    const std::int64_t size = op.integer(name);
    if (size < 1) op.fail(std::string(name) + " " + std::to_string(size) + " is not positive.");
    return size;
}

// Where a block's channels sit in the channel index: before the image's channels (block * C + c)
// or after them (c * blocks + block).
enum class BlockOrder { blockOuter, channelOuter };

// [n, C * f * f, H, W] to [n, C, H * f, W * f]: element (h * f + i, w * f + j) of channel c
// comes from the channel that block (i, j) of c has.
Tensor depthToSpace(const OpInputs& op, const Tensor& x, std::int64_t f, BlockOrder order) {
    const Image in = imageOf(op, x);
    const std::int64_t blocks = f * f;
    if (in.c % blocks != 0)
        op.fail("the " + std::to_string(in.c) + " channels of x do not divide into blocks of " + std::to_string(blocks) + ".");
    const std::int64_t c = in.c / blocks, plane = in.h * in.w;
    const bool blockOuter = order == BlockOrder::blockOuter;
    const std::int64_t channel = blockOuter ? plane : blocks * plane;
    const std::int64_t row = blockOuter ? f * c * plane : f * plane, column = blockOuter ? c * plane : plane;
    // Output index (n, c, h, i, w, j).
    const Shape blocked{in.n, c, in.h, f, in.w, f};
    const std::vector<std::int64_t> strides{in.c * plane, channel, in.w, row, 1, column};
    return stridedCopy(x, blocked, strides, 0).reshaped({in.n, c, scaledDimension(op, in.h, f), scaledDimension(op, in.w, f)});
}

// The inverse: [n, C, H * f, W * f] to [n, C * f * f, H, W].
Tensor spaceToDepth(const OpInputs& op, const Tensor& x, std::int64_t f, BlockOrder order) {
    const Image in = imageOf(op, x);
    if (in.h % f != 0 || in.w % f != 0)
        op.fail("the spatial axes of x " + shapeText(x.shape()) + " do not divide into blocks of " + std::to_string(f) + ".");
    const std::int64_t h = in.h / f, w = in.w / f, plane = in.h * in.w;
    const std::int64_t channels = scaledDimension(op, in.c, scaledDimension(op, f, f));
    Shape blocked;
    std::vector<std::int64_t> strides;
    if (order == BlockOrder::blockOuter) {  // output index (n, i, j, c, h, w)
        blocked = {in.n, f, f, in.c, h, w};
        strides = {in.c * plane, in.w, 1, plane, f * in.w, f};
    } else {  // (n, c, i, j, h, w)
        blocked = {in.n, in.c, f, f, h, w};
        strides = {in.c * plane, plane, in.w, 1, f * in.w, f};
    }
    return stridedCopy(x, blocked, strides, 0).reshaped({in.n, channels, h, w});
}

// The two values per spatial axis a [2, 2] argument gives: (top, bottom) and (left, right).
struct Margins {
    std::int64_t top, bottom, left, right;
};

Margins marginsOf(const OpInputs& op, const char* name) {
    const auto values = op.integers(name);
    if (values.size() != 4) op.fail(std::string(name) + " needs 2 × 2 values, not " + std::to_string(values.size()) + ".");
    for (auto value : values)
        if (value < 0) op.fail(std::string(name) + " holds " + std::to_string(value) + ", which is negative.");
    return {values[0], values[1], values[2], values[3]};
}

struct BlockShape {
    std::int64_t rows, columns;
};

BlockShape blockShapeOf(const OpInputs& op) {
    const auto values = op.integers("block_shape");
    if (values.size() != 2) op.fail("block_shape needs 2 values, not " + std::to_string(values.size()) + ".");
    if (values[0] < 1 || values[1] < 1)
        op.fail("block_shape [" + std::to_string(values[0]) + ", " + std::to_string(values[1]) + "] is not positive.");
    return {values[0], values[1]};
}

// [n, C, H, W] padded to [n, C, H', W'] and cut into blocks (i, j) of rows i, i + rows, ... and
// columns j, j + columns, ...; block (i, j) of image b is batch (i * columns + j) * n + b.
std::vector<Tensor> spaceToBatch(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Image in = imageOf(op, x);
    const BlockShape block = blockShapeOf(op);
    const Margins pad = marginsOf(op, "paddings");
    const std::int64_t paddedH = in.h + pad.top + pad.bottom, paddedW = in.w + pad.left + pad.right;
    if (paddedH % block.rows != 0 || paddedW % block.columns != 0)
        op.fail("the padded spatial axes [" + std::to_string(paddedH) + ", " + std::to_string(paddedW) +
                "] do not divide into blocks of " + shapeText({block.rows, block.columns}) + ".");
    const std::int64_t h = paddedH / block.rows, w = paddedW / block.columns;
    const std::int64_t batch = scaledDimension(op, in.n, scaledDimension(op, block.rows, block.columns));
    Tensor result = Tensor::zeros(x.dtype(), {batch, in.c, h, w});
    float* to = result.mutableFloats();
    const float* from = x.floats();
    for (std::int64_t b = 0; b < batch; ++b) {
        const std::int64_t image = b % in.n, i = b / in.n / block.columns, j = b / in.n % block.columns;
        for (std::int64_t c = 0; c < in.c; ++c)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t xx = 0; xx < w; ++xx, ++to) {
                    const std::int64_t row = y * block.rows + i - pad.top, column = xx * block.columns + j - pad.left;
                    if (row >= 0 && row < in.h && column >= 0 && column < in.w)
                        *to = from[((image * in.c + c) * in.h + row) * in.w + column];
                }
    }
    return {result};
}

// The inverse: batches back into blocks of the images, then crops cut from H and W.
std::vector<Tensor> batchToSpace(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const Image in = imageOf(op, x);
    const BlockShape block = blockShapeOf(op);
    const Margins crop = marginsOf(op, "crops");
    const std::int64_t blocks = scaledDimension(op, block.rows, block.columns);
    if (in.n % blocks != 0)
        op.fail("the batch of " + std::to_string(in.n) + " does not divide into blocks of " + std::to_string(blocks) + ".");
    const std::int64_t fullH = scaledDimension(op, in.h, block.rows), fullW = scaledDimension(op, in.w, block.columns);
    if (crop.top + crop.bottom > fullH || crop.left + crop.right > fullW)
        op.fail("crops take more than the spatial axes [" + std::to_string(fullH) + ", " + std::to_string(fullW) + "].");
    const std::int64_t n = in.n / blocks, h = fullH - crop.top - crop.bottom, w = fullW - crop.left - crop.right;
    Tensor result = Tensor::uninitialized(x.dtype(), {n, in.c, h, w});
    float* to = result.mutableFloats();
    const float* from = x.floats();
    for (std::int64_t image = 0; image < n; ++image)
        for (std::int64_t c = 0; c < in.c; ++c)
            for (std::int64_t y = 0; y < h; ++y)
                for (std::int64_t xx = 0; xx < w; ++xx) {
                    const std::int64_t row = y + crop.top, column = xx + crop.left;
                    const std::int64_t b = ((row % block.rows) * block.columns + column % block.columns) * n + image;
                    *to++ = from[((b * in.c + c) * in.h + row / block.rows) * in.w + column / block.columns];
                }
    return {result};
}

}  // namespace

void addSpaceKernels(KernelTable& table) {
    table["depth_to_space"] = [](const OpInputs& op) -> std::vector<Tensor> {
        return {depthToSpace(op, op.tensor("x"), blockSize(op, "block_size"), BlockOrder::blockOuter)};
    };
    table["pixel_shuffle"] = [](const OpInputs& op) -> std::vector<Tensor> {
        return {depthToSpace(op, op.tensor("x"), blockSize(op, "upscale_factor"), BlockOrder::channelOuter)};
    };
    table["space_to_depth"] = [](const OpInputs& op) -> std::vector<Tensor> {
        return {spaceToDepth(op, op.tensor("x"), blockSize(op, "block_size"), BlockOrder::blockOuter)};
    };
    table["pixel_unshuffle"] = [](const OpInputs& op) -> std::vector<Tensor> {
        return {spaceToDepth(op, op.tensor("x"), blockSize(op, "downscale_factor"), BlockOrder::channelOuter)};
    };
    table["space_to_batch"] = spaceToBatch;
    table["batch_to_space"] = batchToSpace;
}

}  // namespace coreml::mlprogram

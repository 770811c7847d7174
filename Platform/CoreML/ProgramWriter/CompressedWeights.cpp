// BundleBuilder's compressed weights, written as the compiler writes them for the operation set:
// ios16 and ios17 keep the parameters of a constexpr_ operation in its attributes (sorted by
// name), ios18 passes them as arguments.
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"
#include "Platform/CoreML/ProgramWriter/Quantization.hpp"

#include <stdexcept>

namespace coreml::programwriter {
namespace {

// The ios18 type of table indices of `bits` bits (1, 2, 3, 4, 6 or 8).
DType indexTypeOf(unsigned bits) {
    // The default case covers 8 and would also cover any other count, so callers have to refuse
    // unsupported counts first; palettizedWeight does so before it quantizes anything.
    switch (bits) {
    case 1: return DType::uint1;
    case 2: return DType::uint2;
    case 3: return DType::uint3;
    case 4: return DType::uint4;
    case 6: return DType::uint6;
    default: return DType::uint8;
    }
}

}  // namespace

// Both compressed forms call this before they quantize or store data, so a refused weight leaves
// nothing behind in the weight storage.
void BundleBuilder::requireCompression(const std::string& name, DType outType, const Shape& shape,
                                       std::size_t count) const {
    if (dialect_.opsetVersion() < 16)
        throw std::invalid_argument("the compressed weight " + name + " needs ios16 or later, not " + dialect_.opset());
    if (!isFloating(outType)) throw std::invalid_argument("the compressed weight " + name + " decompresses to fp16 or fp32");
    // An empty shape is refused even when one value comes with it, so both forms may assume a rank
    // of at least one. The test for zero catches shapes with a zero dimension, where the counts
    // would agree.
    if (shape.empty() || count != countOf(shape) || count == 0)
        throw std::invalid_argument("the values of the compressed weight " + name + " do not fill a non-empty tensor");
}

std::string BundleBuilder::affineWeight(const std::string& name, DType outType, const Shape& shape,
                                        std::span<const float> values, std::int64_t axis) {
    requireCompression(name, outType, shape, values.size());
    const auto rank = static_cast<std::int64_t>(shape.size());
    // Negative axes count from the end: for shape [24, 40], -1 becomes 1 and -2 becomes 0, while 2
    // and -3 throw.
    if (axis < -rank || axis >= rank) throw std::invalid_argument("the axis of " + name + " is outside its shape");
    const auto channelAxis = static_cast<std::size_t>(axis < 0 ? axis + rank : axis);
    // One scale is made per index of channelAxis, so a [24, 40] weight on axis 0 has 24 scales.
    const AffineQuantization q = quantizeSymmetric(shape, values, channelAxis, outType);
    const Shape channels{shape[channelAxis]};
    // Each parameter is rendered in the order the text names it, so weight.bin follows the text.
    const std::string data =
        dialect_.blobFile(DType::int8, shape, weights_.add(std::span<const std::int8_t>(q.quantized)));
    // The older form keeps everything in attributes in name order (axis, name, quantized_data,
    // scale, zero_point). Scale and zero point are flat lists there, because the axis attribute
    // says which dimension they belong to.
    if (!dialect_.isProgram13()) {
        const std::string scale = parameter(outType, channels, q.scales);
        // The quantization is symmetric, so the zero point is 0 for every channel; it is written
        // out in this form and left out of the ios18 one.
        const std::string zeroPoint = parameter(DType::int8, channels, std::vector<double>(q.scales.size(), 0.0));
        return declare({name, outType, shape},
                       "constexpr_affine_dequantize()[axis = " +
                           dialect_.literal(DType::int32, {}, {double(channelAxis)}) + ", " +
                           dialect_.nameAttribute(name) + ", quantized_data = " + data + ", scale = " + scale +
                           ", zero_point = " + zeroPoint + "]");
    }
    // This form has no axis attribute: the scale has the rank of the data, with size one
    // everywhere but the channel axis, and that shape alone tells the axis. A [24, 40] weight on
    // axis 0 gets a [24, 1] scale.
    Shape scaleShape(shape.size(), 1);
    scaleShape[channelAxis] = shape[channelAxis];
    const std::string scale = parameter(outType, scaleShape, q.scales);
    return declare({name, outType, shape}, "constexpr_blockwise_shift_scale(data = " + data + ", scale = " + scale +
                                               ")[" + dialect_.nameAttribute(name) + "]");
}

std::string BundleBuilder::palettizedWeight(const std::string& name, DType outType, const Shape& shape,
                                            std::span<const float> values, unsigned bits) {
    requireCompression(name, outType, shape, values.size());
    // Three-bit indices are accepted only where the program has a type for them, which is the form
    // that stores indices unpacked by hand.
    const bool allowed = bits == 1 || bits == 2 || bits == 4 || bits == 6 || bits == 8 || (bits == 3 && dialect_.isProgram13());
    if (!allowed)
        throw std::invalid_argument("a table of " + std::to_string(bits) + "-bit indices is not written in " + dialect_.opset());
    const Palette palette = palettize(values, bits, outType);
    const auto entries = static_cast<std::int64_t>(palette.table.size());
    if (!dialect_.isProgram13()) {
        // Here the indices go in as a flat list of packed bytes, whose length no longer reveals
        // the weight's shape. The shape is therefore written beside them as a uint32 list.
        const auto packed = packBits(palette.indices, bits);
        const std::string indices = parameter(DType::uint8, {static_cast<std::int64_t>(packed.size())},
                                              std::vector<double>(packed.begin(), packed.end()));
        const std::string table = parameter(outType, {entries}, palette.table);
        const std::string dimensions = dialect_.literal(DType::uint32, {static_cast<std::int64_t>(shape.size())},
                                                        std::vector<double>(shape.begin(), shape.end()));
        return declare({name, outType, shape}, "constexpr_lut_to_dense()[indices = " + indices + ", lut = " + table +
                                                   ", " + dialect_.nameAttribute(name) + ", shape = " + dimensions + "]");
    }
    // The indices keep the weight's own shape and a type of the right width, so no shape parameter
    // is needed.
    const std::string indices =
        blob(indexTypeOf(bits), shape, std::vector<double>(palette.indices.begin(), palette.indices.end()));
    // The table's shape is one 1 per weight dimension, then the number of entries, then 1 for a
    // single value per entry. A [24, 40] weight with 16 entries gets [1, 1, 16, 1], meaning one
    // table for the whole tensor.
    Shape tableShape(shape.size(), 1);
    tableShape.push_back(entries);
    tableShape.push_back(1);
    const std::string table = parameter(outType, tableShape, palette.table);
    return declare({name, outType, shape}, "constexpr_lut_to_dense(indices = " + indices + ", lut = " + table + ")[" +
                                               dialect_.nameAttribute(name) + "]");
}

}  // namespace coreml::programwriter

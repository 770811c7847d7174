// The load-time operations of compressed weights: affine and block-wise dequantization, lookup
// tables (one palette, per-block palettes, vector palettes), sparse masks, their sparse-to-sparse
// pairs, and the widening cast of half-precision weights. Both operation sets are served: the
// older one packs indices and masks into bytes and names the output's shape, the newer one gives
// them as tensors of 1- to 8-bit elements in their full shape. Every parameter comes from a
// downloaded bundle, so each shape, type and count is checked before it is used.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace coreml::mlprogram {
namespace {

constexpr std::array kAffineDataTypes{DType::uint8, DType::int8};
constexpr std::array kZeroPointTypes{DType::uint8, DType::int8, DType::float32};
constexpr std::array kScaleTypes{DType::float16, DType::float32};
// Table values, and the older operation set's sparse values.
constexpr std::array kTableTypes{DType::int8, DType::uint8, DType::float16, DType::float32};
// Block-wise data and offsets, and the newer operation set's sparse values.
constexpr std::array kShiftedTypes{DType::int4, DType::uint4, DType::int8, DType::uint8, DType::float16, DType::float32};
constexpr std::array kIndexTypes{DType::uint1, DType::uint2, DType::uint3, DType::uint4, DType::uint6, DType::uint8};
constexpr std::array kUInt8{DType::uint8};
constexpr std::array kUInt1{DType::uint1};
constexpr std::array kUInt32{DType::uint32};
constexpr std::array kInt32{DType::int32};
constexpr std::array kFloat16{DType::float16};
// Table sizes the older operation set allows (1, 2, 4, 6 or 8-bit indices).
constexpr std::array<std::size_t, 5> kPackedTableSizes{2, 4, 16, 64, 256};

// ---- parameter checks

void requireVector(const OpInputs& op, const std::string& name, const Tensor& value) {
    if (value.rank() != 1) op.fail(name + " must have rank 1, not shape " + shapeText(value.shape()) + ".");
}

void requireDimensions(const OpInputs& op, const std::string& name, std::size_t rank) {
    if (rank < 1) op.fail(name + " must have at least one dimension.");
}

// A scalar int32 parameter (an axis).
std::int64_t scalarInt32(const OpInputs& op, const std::string& name) {
    const Tensor& value = op.tensor(name);
    requireType(op, name, value.dtype(), kInt32);
    if (value.rank() != 0) op.fail(name + " must be a scalar, not of shape " + shapeText(value.shape()) + ".");
    return op.integer(name);
}

std::optional<std::int64_t> optionalScalarInt32(const OpInputs& op, const std::string& name) {
    if (!op.has(name)) return std::nullopt;
    return scalarInt32(op, name);
}

// The older operation set's `shape`: a uint32 vector.
Shape shapeParameter(const OpInputs& op) {
    const Tensor& shape = op.tensor("shape");
    requireType(op, "shape", shape.dtype(), kUInt32);
    requireVector(op, "shape", shape);
    return op.integers("shape");
}

std::size_t elementCountOf(const OpInputs& op, const Shape& shape) {
    const auto count = checkedElementCount(shape);
    if (!count) op.fail("shape " + shapeText(shape) + " has more elements than memory can address.");
    return *count;
}

// Blocks tile `shape` as `grid` says: same rank (checked by the caller), each grid dimension
// dividing the shape's.
void checkBlocks(const OpInputs& op, const std::string& shapeName, const Shape& shape, const std::string& gridName,
                 const Shape& grid) {
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (grid[k] < 1 || shape[k] % grid[k] != 0)
            op.fail("axis " + std::to_string(k) + " of " + shapeName + " has " + std::to_string(shape[k]) +
                    " elements, not a multiple of " + gridName + "'s " + std::to_string(grid[k]) + ".");
}

// `dimension` × `factor` as a dimension, or the operation fails.
std::int64_t grownDimension(const OpInputs& op, std::int64_t dimension, std::size_t factor) {
    const auto grown = checkedProduct(static_cast<std::size_t>(dimension), factor);
    if (!grown || *grown > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()))
        op.fail("a dimension of " + std::to_string(dimension) + " times " + std::to_string(factor) +
                " is more than memory can address.");
    return static_cast<std::int64_t>(*grown);
}

// ---- shared walks

void copyElement(char* to, std::size_t toIndex, const char* from, std::size_t fromIndex) {
    std::memcpy(to + toIndex * kStoredElementBytes, from + fromIndex * kStoredElementBytes, kStoredElementBytes);
}

// Walks a tensor of `shape` in row-major order, keeping the flat index (within `grid`) of the
// block that holds the current element. `grid` has the shape's rank and divides it (checkBlocks),
// so along an axis each block covers shape / grid elements.
class BlockWalk {
public:
    BlockWalk(const Shape& shape, const Shape& grid)
        : shape_(shape), grid_(grid), index_(shape.size(), 0), within_(shape.size(), 0),
          blockSize_(shape.size(), 0), gridStride_(shape.size(), 0) {
        std::size_t stride = 1;
        for (std::size_t k = shape.size(); k-- > 0;) {
            // A zero grid dimension only comes with an empty shape, which is never walked.
            blockSize_[k] = grid[k] ? static_cast<std::size_t>(shape[k] / grid[k]) : 0;
            gridStride_[k] = stride;
            stride *= static_cast<std::size_t>(grid[k]);
        }
    }

    std::size_t block() const noexcept { return block_; }

    void next() noexcept {
        for (std::size_t k = shape_.size(); k-- > 0;) {
            if (++within_[k] == blockSize_[k]) {
                within_[k] = 0;
                block_ += gridStride_[k];
            }
            if (++index_[k] < static_cast<std::size_t>(shape_[k])) return;
            index_[k] = 0;
            block_ -= static_cast<std::size_t>(grid_[k]) * gridStride_[k];
        }
    }

private:
    Shape shape_, grid_;
    std::vector<std::size_t> index_, within_, blockSize_, gridStride_;
    std::size_t block_ = 0;
};

std::size_t setCount(const Tensor& mask) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < mask.count(); ++i) count += mask.ints()[i] != 0;
    return count;
}

// The index type of `bits` bits (1, 2, 4, 6 or 8 here).
DType unsignedTypeOf(unsigned bits) {
    for (auto type : kIndexTypes)
        if (packedBits(type) == bits) return type;
    return DType::uint8;
}

// Elements of `bits` bits packed into bytes, least significant bit first; an element that does
// not fit in what is left of a byte continues in the low bits of the next. The byte count must
// be exactly what `count` elements take.
Tensor unpacked(const OpInputs& op, const std::string& name, const Tensor& bytes, unsigned bits, std::size_t count) {
    requireType(op, name, bytes.dtype(), kUInt8);
    requireVector(op, name, bytes);
    const auto totalBits = checkedProduct(count, bits);
    if (!totalBits) op.fail(std::to_string(count) + " elements are more than memory can address.");
    const std::size_t needed = *totalBits / 8 + (*totalBits % 8 != 0);
    if (bytes.count() != needed)
        op.fail(name + " holds " + std::to_string(bytes.count()) + " bytes; " + std::to_string(count) + " elements at " +
                std::to_string(bits) + " bits each take " + std::to_string(needed) + ".");
    Tensor result = Tensor::uninitialized(unsignedTypeOf(bits), {static_cast<std::int64_t>(count)});
    const std::int32_t* from = bytes.ints();
    std::int32_t* to = result.mutableInts();
    const unsigned mask = (1u << bits) - 1;
    for (std::size_t i = 0; i < count; ++i) {
        // At most 8 bits from any bit of a byte: two bytes always hold the element.
        const std::size_t position = i * bits, byte = position / 8;
        unsigned window = static_cast<unsigned>(from[byte]);
        if (byte + 1 < needed) window |= static_cast<unsigned>(from[byte + 1]) << 8;
        to[i] = static_cast<std::int32_t>((window >> (position % 8)) & mask);
    }
    return result;
}

// ---- dequantization: scale × (data − offset), the parameters taken per block

// `grid` tiles the data (scale and offset hold one value per block, or a single value for all).
Tensor dequantized(const Tensor& data, const Shape& grid, const Tensor& scale, const Tensor* offset) {
    Tensor result = Tensor::uninitialized(scale.dtype(), data.shape());
    float* out = result.mutableFloats();
    auto at = [](const Tensor& parameter, std::size_t block) {
        return parameter.number(parameter.count() == 1 ? 0 : block);
    };
    BlockWalk walk(data.shape(), grid);
    for (std::size_t i = 0; i < data.count(); ++i, walk.next()) {
        const double shifted = offset ? data.number(i) - at(*offset, walk.block()) : data.number(i);
        out[i] = static_cast<float>(at(scale, walk.block()) * shifted);
    }
    return result;
}

// 8-bit `data` whose parameters are one per row of its leading axis, or one for all (`grid`
// [rows or 1, 1, ...]), stays at a byte an element, as the bundle stores it: products read it
// as integers. Nothing for other data and other blocks, which are widened.
std::optional<Tensor> quantizedRows(const Tensor& data, const Shape& grid, const Tensor& scale, const Tensor* offset) {
    if ((data.dtype() != DType::int8 && data.dtype() != DType::uint8) || data.rank() == 0 || data.count() == 0)
        return std::nullopt;
    if (std::any_of(grid.begin() + 1, grid.end(), [](std::int64_t blocks) { return blocks != 1; })) return std::nullopt;
    auto rows = std::make_shared<QuantizedRows>();
    rows->rows = static_cast<std::size_t>(data.shape()[0]);
    rows->columns = data.count() / rows->rows;
    rows->halfPrecision = scale.dtype() == DType::float16;
    const auto at = [](const Tensor& parameter, std::size_t row) { return parameter.number(parameter.count() == 1 ? 0 : row); };
    // Unsigned values are kept signed, shifted down by 128 with their zero points.
    const double shift = data.dtype() == DType::uint8 ? 128 : 0;
    // Products on integers take whole zero points; other float ones are widened as before.
    if (offset && isFloating(offset->dtype()))
        for (std::size_t i = 0; i < offset->count(); ++i)
            if (offset->number(i) != std::nearbyint(offset->number(i))) return std::nullopt;
    for (std::size_t r = 0; r < rows->rows; ++r) {
        rows->scales.push_back(static_cast<float>(at(scale, r)));
        rows->zeros.push_back(static_cast<float>((offset ? at(*offset, r) : 0.0) - shift));
    }
    if (data.dtype() == DType::int8 && data.storedBytes()) {
        rows->values = reinterpret_cast<const std::int8_t*>(data.storedBytes());
        rows->mappedFromFile = data.storedBytesMappedFromFile();
        rows->keeper = std::make_shared<Tensor>(data);
    } else {
        auto values = std::shared_ptr<std::int8_t[]>(new std::int8_t[data.count()]);
        for (std::size_t i = 0; i < data.count(); ++i) values[i] = static_cast<std::int8_t>(data.number(i) - shift);
        rows->values = values.get();
        rows->keeper = std::move(values);
    }
    rows->sumRows();
    return Tensor::quantized(scale.dtype(), data.shape(), std::move(rows));
}

// The newer operation set's block-wise parameters, for data of that type (named `dataName`) and
// shape (named `shapeName`: the data's own, or its mask's for sparse data).
void checkShiftScale(const OpInputs& op, const std::string& dataName, DType dataType, const std::string& shapeName,
                     const Shape& dataShape, const Tensor& scale, const Tensor* offset) {
    requireType(op, dataName, dataType, kShiftedTypes);
    requireType(op, "scale", scale.dtype(), kScaleTypes);
    if (dataShape.size() != scale.rank())
        op.fail(shapeName + " has rank " + std::to_string(dataShape.size()) + " and scale rank " +
                std::to_string(scale.rank()) + "; they must be equal.");
    requireDimensions(op, shapeName, dataShape.size());
    checkBlocks(op, shapeName, dataShape, "scale", scale.shape());
    if (!offset) return;
    requireType(op, "offset", offset->dtype(), kShiftedTypes);
    if (offset->shape() != scale.shape())
        op.fail("offset has shape " + shapeText(offset->shape()) + ", scale " + shapeText(scale.shape()) +
                "; they must be equal.");
    if (!isFloating(offset->dtype()) && offset->dtype() != dataType)
        op.fail("offset is " + dtypeName(offset->dtype()) + "; an integer offset must have the type of " + dataName +
                ", " + dtypeName(dataType) + ".");
}

std::vector<Tensor> affineDequantize(const OpInputs& op) {
    const Tensor& data = op.tensor("quantized_data");
    const Tensor& zeroPoint = op.tensor("zero_point");
    const Tensor& scale = op.tensor("scale");
    requireType(op, "quantized_data", data.dtype(), kAffineDataTypes);
    requireType(op, "zero_point", zeroPoint.dtype(), kZeroPointTypes);
    requireType(op, "scale", scale.dtype(), kScaleTypes);
    requireDimensions(op, "quantized_data", data.rank());
    const auto axis = normalizedAxis(op, scalarInt32(op, "axis"), data.rank());
    // A vector parameter runs along the axis; a scalar serves every element.
    Shape grid(data.rank(), 1);
    for (const auto& [name, parameter] : {std::pair{"scale", &scale}, std::pair{"zero_point", &zeroPoint}}) {
        if (parameter->rank() > 1)
            op.fail(std::string(name) + " must be a scalar or a vector, not of shape " + shapeText(parameter->shape()) + ".");
        if (parameter->rank() == 1 && parameter->shape()[0] != data.shape()[axis])
            op.fail(std::string(name) + " holds " + std::to_string(parameter->shape()[0]) + " values; axis " +
                    std::to_string(axis) + " of quantized_data has " + std::to_string(data.shape()[axis]) + ".");
        if (parameter->rank() == 1) grid[axis] = data.shape()[axis];
    }
    if (auto kept = quantizedRows(data, grid, scale, &zeroPoint)) return {*kept};
    return {dequantized(data, grid, scale, &zeroPoint)};
}

std::vector<Tensor> blockwiseShiftScale(const OpInputs& op) {
    const Tensor& data = op.tensor("data");
    const Tensor& scale = op.tensor("scale");
    const Tensor* offset = op.optionalTensor("offset");
    checkShiftScale(op, "data", data.dtype(), "data", data.shape(), scale, offset);
    if (auto kept = quantizedRows(data, scale.shape(), scale, offset)) return {*kept};
    return {dequantized(data, scale.shape(), scale, offset)};
}

// ---- sparse values: a mask of the dense shape and the values of its set elements, in order

Tensor scattered(const OpInputs& op, const std::string& maskName, const Tensor& mask, const std::string& valuesName,
                 const Tensor& values) {
    requireVector(op, valuesName, values);
    const std::size_t set = setCount(mask);
    if (set != values.count())
        op.fail(maskName + " sets " + std::to_string(set) + " elements; " + valuesName + " holds " +
                std::to_string(values.count()) + " values.");
    Tensor result = Tensor::zeros(values.dtype(), mask.shape());
    const char* from = elementBytes(values);
    char* to = mutableElementBytes(result);
    for (std::size_t i = 0, next = 0; i < mask.count(); ++i)
        if (mask.ints()[i] != 0) copyElement(to, i, from, next++);
    return result;
}

// The elements of `dense` where `mask` (of its shape) is set, in row-major order.
Tensor keptWhere(const Tensor& dense, const Tensor& mask) {
    Tensor result = Tensor::uninitialized(dense.dtype(), {static_cast<std::int64_t>(setCount(mask))});
    const char* from = elementBytes(dense);
    char* to = mutableElementBytes(result);
    for (std::size_t i = 0, next = 0; i < mask.count(); ++i)
        if (mask.ints()[i] != 0) copyElement(to, next++, from, i);
    return result;
}

std::vector<Tensor> packedSparseToDense(const OpInputs& op) {
    const Tensor& mask = op.tensor("mask");
    const Tensor& values = op.tensor("nonzero_data");
    requireType(op, "nonzero_data", values.dtype(), kTableTypes);
    const Shape shape = shapeParameter(op);
    const std::size_t count = elementCountOf(op, shape);
    const Tensor bits = unpacked(op, "mask", mask, 1, count);
    if (count % 8 != 0 && (mask.ints()[mask.count() - 1] >> (count % 8)) != 0)
        op.fail("mask sets bits past the " + std::to_string(count) + " elements of shape " + shapeText(shape) + ".");
    return {scattered(op, "mask", bits.reshaped(shape), "nonzero_data", values)};
}

std::vector<Tensor> maskedSparseToDense(const OpInputs& op) {
    const Tensor& mask = op.tensor("mask");
    const Tensor& values = op.tensor("nonzero_data");
    requireType(op, "mask", mask.dtype(), kUInt1);
    requireDimensions(op, "mask", mask.rank());
    requireType(op, "nonzero_data", values.dtype(), kShiftedTypes);
    return {scattered(op, "mask", mask, "nonzero_data", values)};
}

std::vector<Tensor> sparseToDense(const OpInputs& op) {
    return op.has("shape") ? packedSparseToDense(op) : maskedSparseToDense(op);
}

std::vector<Tensor> sparseBlockwiseShiftScale(const OpInputs& op) {
    const Tensor& mask = op.tensor("data_mask");
    const Tensor& values = op.tensor("nonzero_data");
    const Tensor& scale = op.tensor("scale");
    const Tensor* offset = op.optionalTensor("offset");
    requireType(op, "data_mask", mask.dtype(), kUInt1);
    checkShiftScale(op, "nonzero_data", values.dtype(), "data_mask", mask.shape(), scale, offset);
    const Tensor dense = scattered(op, "data_mask", mask, "nonzero_data", values);
    return {mask, keptWhere(dequantized(dense, scale.shape(), scale, offset), mask)};
}

// ---- lookup tables: lut [blocks..., palettes, vector size], one table per block of the indices

struct PaletteLayout {
    std::size_t palettes = 0;
    std::size_t vectorSize = 1;
    std::size_t vectorAxis = 0;  // the axis the vectors run along (0 when they are scalars)
};

PaletteLayout checkedPalettes(const OpInputs& op, const std::string& indicesName, const Shape& indicesShape,
                              DType indicesType, const Tensor& lut, std::optional<std::int64_t> vectorAxis) {
    requireType(op, indicesName, indicesType, kIndexTypes);
    requireType(op, "lut", lut.dtype(), kTableTypes);
    const std::size_t rank = indicesShape.size();
    requireDimensions(op, indicesName, rank);
    if (lut.rank() != rank + 2)
        op.fail("lut has rank " + std::to_string(lut.rank()) + "; indices of rank " + std::to_string(rank) +
                " need a lut of rank " + std::to_string(rank + 2) + ".");
    checkBlocks(op, indicesName, indicesShape, "lut", Shape(lut.shape().begin(), lut.shape().end() - 2));
    const auto palettes = static_cast<std::size_t>(lut.shape()[rank]);
    const auto vectorSize = static_cast<std::size_t>(lut.shape()[rank + 1]);
    if (!std::has_single_bit(palettes))
        op.fail("lut has " + std::to_string(palettes) + " palettes, which is not a power of two.");
    const std::size_t addressed = std::size_t{1} << packedBits(indicesType);
    if (palettes != addressed)
        op.fail("lut has " + std::to_string(palettes) + " palettes; indices of type " + dtypeName(indicesType) +
                " address " + std::to_string(addressed) + ".");
    if (vectorSize < 1) op.fail("lut's vectors have no elements.");
    if (!vectorAxis && vectorSize > 1)
        op.fail("vector_axis is missing; it is needed for the lut's vectors of " + std::to_string(vectorSize) + " elements.");
    return {palettes, vectorSize, vectorAxis ? normalizedAxis(op, *vectorAxis, rank) : 0};
}

// Indices of `bits` bits packed in `stored` (kept as the weight file stores them) as a weight of
// `shape` at its stored size, with `tables` of `entries` scalars, one for each of the `tables`
// groups of rows of the leading axis. Nothing when the indices are not kept so or the tables hold
// integers.
std::optional<Tensor> keptPalettized(const Tensor& stored, unsigned bits, const Shape& shape, std::size_t tables,
                                     std::size_t entries, const Tensor& lut) {
    const bool floatingTable = lut.dtype() == DType::float16 || lut.dtype() == DType::float32;
    if (!stored.storedBytes() || !floatingTable || lut.count() != tables * entries) return std::nullopt;
    auto rows = std::make_shared<PalettizedRows>();
    rows->keeper = std::make_shared<Tensor>(stored);
    rows->indices = stored.storedBytes();
    rows->bits = bits;
    rows->count = elementCount(shape);
    rows->indexBytes = (rows->count * bits + 7) / 8;
    rows->groupSize = rows->count / tables;
    rows->entries = entries;
    for (std::size_t i = 0; i < lut.count(); ++i) rows->tables.push_back(static_cast<float>(lut.number(i)));
    return Tensor::palettized(lut.dtype(), shape, std::move(rows));
}

// Each index replaced by its block's palette entry; vectors fill consecutive elements along the
// vector axis, which so grows by the vector size.
Tensor palettized(const OpInputs& op, const std::string& indicesName, const Tensor& indices, const Tensor& lut,
                  std::optional<std::int64_t> vectorAxis) {
    const PaletteLayout layout = checkedPalettes(op, indicesName, indices.shape(), indices.dtype(), lut, vectorAxis);
    // Scalar tables, one for all or one per group of rows, are kept with the indices as stored.
    const Shape grid(lut.shape().begin(), lut.shape().end() - 2);
    if (layout.vectorSize == 1 && std::all_of(grid.begin() + 1, grid.end(), [](std::int64_t blocks) { return blocks == 1; }) &&
        indices.storedBits() == packedBits(indices.dtype()))
        if (auto kept = keptPalettized(indices, indices.storedBits(), indices.shape(), static_cast<std::size_t>(grid[0]),
                                       layout.palettes, lut))
            return *kept;
    Shape shape = indices.shape();
    shape[layout.vectorAxis] = grownDimension(op, shape[layout.vectorAxis], layout.vectorSize);
    Tensor result = Tensor::zeros(lut.dtype(), shape);
    const AxisSplit split = splitAt(indices.shape(), layout.vectorAxis);
    BlockWalk walk(indices.shape(), Shape(lut.shape().begin(), lut.shape().end() - 2));
    const char* table = elementBytes(lut);
    char* to = mutableElementBytes(result);
    const std::int32_t* picks = indices.ints();
    for (std::size_t p = 0; p < indices.count(); ++p, walk.next()) {
        const auto pick = static_cast<std::size_t>(static_cast<std::uint32_t>(picks[p]));
        if (pick >= layout.palettes)
            op.fail("index " + std::to_string(picks[p]) + " is past the lut's " + std::to_string(layout.palettes) + " palettes.");
        const std::size_t entry = (walk.block() * layout.palettes + pick) * layout.vectorSize;
        const std::size_t first = (p / split.inner) * layout.vectorSize * split.inner + p % split.inner;
        for (std::size_t v = 0; v < layout.vectorSize; ++v) copyElement(to, first + v * split.inner, table, entry + v);
    }
    return result;
}

std::vector<Tensor> packedLutToDense(const OpInputs& op) {
    const Tensor& indices = op.tensor("indices");
    const Tensor& lut = op.tensor("lut");
    requireVector(op, "lut", lut);
    const std::size_t palettes = lut.count();
    if (std::find(kPackedTableSizes.begin(), kPackedTableSizes.end(), palettes) == kPackedTableSizes.end())
        op.fail("lut has " + std::to_string(palettes) + " entries; it must have 2, 4, 16, 64 or 256.");
    const Shape shape = shapeParameter(op);
    const auto bits = static_cast<unsigned>(std::countr_zero(palettes));
    const std::size_t count = elementCountOf(op, shape);
    if (indices.dtype() == DType::uint8 && indices.rank() == 1 && indices.storedBits() == 8 && checkedProduct(count, bits) &&
        indices.count() == (count * bits + 7) / 8)
        if (auto kept = keptPalettized(indices, bits, shape, 1, palettes, lut)) return {*kept};
    const Tensor picks = unpacked(op, "indices", indices, bits, count);
    const auto entries = static_cast<std::int64_t>(palettes);
    return {palettized(op, "indices", picks, lut.reshaped({1, entries, 1}), std::nullopt).reshaped(shape)};
}

std::vector<Tensor> blockLutToDense(const OpInputs& op) {
    return {palettized(op, "indices", op.tensor("indices"), op.tensor("lut"), optionalScalarInt32(op, "vector_axis"))};
}

std::vector<Tensor> lutToDense(const OpInputs& op) {
    return op.has("shape") ? packedLutToDense(op) : blockLutToDense(op);
}

// Palettized sparse indices: the mask (grown along the vector axis for vector palettes) and the
// table values of its set elements.
std::vector<Tensor> lutToSparse(const OpInputs& op) {
    const Tensor& mask = op.tensor("indices_mask");
    const Tensor& lut = op.tensor("lut");
    requireType(op, "indices_mask", mask.dtype(), kUInt1);
    const auto vectorAxis = optionalScalarInt32(op, "vector_axis");
    const Tensor indices = scattered(op, "indices_mask", mask, "indices_nonzero_data", op.tensor("indices_nonzero_data"));
    const Tensor dense = palettized(op, "indices_nonzero_data", indices, lut, vectorAxis);
    if (!vectorAxis) return {mask, keptWhere(dense, mask)};
    // Each mask element repeated vector-size times along the vector axis, as the values were.
    const std::size_t axis = normalizedAxis(op, *vectorAxis, mask.rank());
    const auto repeats = static_cast<std::size_t>(lut.shape().back());
    Tensor grown = Tensor::zeros(DType::uint1, dense.shape());
    const std::size_t inner = splitAt(mask.shape(), axis).inner;
    for (std::size_t i = 0; i < mask.count(); ++i)
        for (std::size_t v = 0; v < repeats; ++v)
            grown.mutableInts()[((i / inner) * repeats + v) * inner + i % inner] = mask.ints()[i];
    return {grown, keptWhere(dense, grown)};
}

// ---- cast

std::vector<Tensor> constexprCast(const OpInputs& op) {
    const Tensor& source = op.tensor("source_val");
    requireType(op, "source_val", source.dtype(), kFloat16);
    const auto type = op.text("output_dtype");
    if (type != "fp32") op.fail("output_dtype is \"" + type + "\"; only fp32 is supported.");
    return {source.converted(DType::float32)};
}

}  // namespace

void addCompressionKernels(KernelTable& table) {
    table["constexpr_affine_dequantize"] = affineDequantize;
    table["constexpr_blockwise_shift_scale"] = blockwiseShiftScale;
    table["constexpr_lut_to_dense"] = lutToDense;
    table["constexpr_sparse_to_dense"] = sparseToDense;
    table["constexpr_lut_to_sparse"] = lutToSparse;
    table["constexpr_sparse_blockwise_shift_scale"] = sparseBlockwiseShiftScale;
    table["constexpr_cast"] = constexprCast;
}

}  // namespace coreml::mlprogram

// The scatters: a copy of data with elements of updates combined into the places indices name,
// in index order (so with mode "update" the last of repeated places wins). scatter combines
// slices along `axis`, scatter_along_axis single elements along `axis`, and scatter_nd the
// slices index tuples lead to. Indices follow gather's rules: validate_indices keeps them in
// [0, extent), without it a negative one counts from the end; any other fails the operation.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cmath>
#include <cstring>

namespace coreml::mlprogram {
namespace {

enum class ScatterMode { update, add, sub, mul, div, max, min };

ScatterMode scatterMode(const OpInputs& op) {
    static const std::pair<const char*, ScatterMode> modes[] = {
        {"update", ScatterMode::update}, {"add", ScatterMode::add}, {"sub", ScatterMode::sub}, {"mul", ScatterMode::mul},
        {"div", ScatterMode::div},       {"max", ScatterMode::max}, {"min", ScatterMode::min}};
    const std::string name = op.text("mode", "add");
    for (const auto& [text, mode] : modes)
        if (name == text) return mode;
    op.fail("the mode \"" + name + "\" is not one of update, add, sub, mul, div, max and min.");
}

double combined(ScatterMode mode, double current, double update) {
    switch (mode) {
    case ScatterMode::update: return update;
    case ScatterMode::add: return current + update;
    case ScatterMode::sub: return current - update;
    case ScatterMode::mul: return current * update;
    case ScatterMode::div: return current / update;
    case ScatterMode::max: return largest(current, update);
    case ScatterMode::min: return smallest(current, update);
    }
    return update;
}

// Integers combine exactly; division truncates toward zero, and by zero fails.
std::int64_t combined(const OpInputs& op, ScatterMode mode, std::int64_t current, std::int64_t update) {
    switch (mode) {
    case ScatterMode::update: return update;
    case ScatterMode::add: return current + update;
    case ScatterMode::sub: return current - update;
    case ScatterMode::mul: return current * update;
    case ScatterMode::div:
        if (update == 0) op.fail("divides " + std::to_string(current) + " by 0.");
        return current / update;
    case ScatterMode::max: return std::max(current, update);
    case ScatterMode::min: return std::min(current, update);
    }
    return update;
}

// What every scatter reads and checks, and the result it combines updates into.
class Scatter {
public:
    explicit Scatter(const OpInputs& op)
        : op_(op), data_(op.tensor("data")), indices_(op.tensor("indices")), updates_(op.tensor("updates")),
          mode_(scatterMode(op)), fromEnd_(!op.flag("validate_indices", false)), floating_(isFloating(data_.dtype())) {
        if (isFloating(indices_.dtype())) op.fail("indices must be integers, not " + dtypeName(indices_.dtype()) + ".");
        if (updates_.dtype() != data_.dtype())
            op.fail("updates are " + dtypeName(updates_.dtype()) + ", data is " + dtypeName(data_.dtype()) + ".");
        if (!floating_ && data_.dtype() != DType::int32)
            op.fail("scatters fp16, fp32 and int32 values, not " + dtypeName(data_.dtype()) + ".");
    }
    const Tensor& data() const { return data_; }
    const Tensor& indices() const { return indices_; }

    void requireUpdatesShape(const Shape& expected, const std::string& need) const {
        if (updates_.shape() != expected)
            op_.fail("updates have shape " + shapeText(updates_.shape()) + ", " + need + " " + shapeText(expected) + ".");
    }
    // The position along an axis of `extent` that index i names.
    std::size_t position(std::size_t i, std::int64_t extent) const {
        return resolvedIndex(op_, indices_.ints()[i], extent, fromEnd_);
    }
    // Combines element `from` of updates into element `to` of the result.
    void combine(std::size_t to, std::size_t from) {
        if (floating_) {
            float& value = result_.mutableFloats()[to];
            value = static_cast<float>(combined(mode_, value, updates_.floats()[from]));
        } else {
            std::int32_t& value = result_.mutableInts()[to];
            value = int32Result(op_, combined(op_, mode_, value, updates_.ints()[from]));
        }
    }
    // Makes the copy of data updates combine into, once the shapes are checked.
    void copyData() {
        result_ = Tensor::uninitialized(floating_ ? DType::float32 : data_.dtype(), data_.shape());
        std::memcpy(mutableElementBytes(result_), elementBytes(data_), data_.count() * kStoredElementBytes);
    }
    std::vector<Tensor> result() const { return {result_}; }

private:
    const OpInputs& op_;
    const Tensor &data_, &indices_, &updates_;
    ScatterMode mode_;
    bool fromEnd_, floating_;
    Tensor result_;
};

// updates[data.shape[:axis], indices.shape, data.shape[axis + 1:]].
std::vector<Tensor> scatter(const OpInputs& op) {
    Scatter scatter(op);
    const Tensor& data = scatter.data();
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), data.rank());
    Shape expected(data.shape().begin(), data.shape().begin() + static_cast<std::ptrdiff_t>(axis));
    expected.insert(expected.end(), scatter.indices().shape().begin(), scatter.indices().shape().end());
    expected.insert(expected.end(), data.shape().begin() + static_cast<std::ptrdiff_t>(axis) + 1, data.shape().end());
    scatter.requireUpdatesShape(expected, "indices " + shapeText(scatter.indices().shape()) + " into data " +
                                              shapeText(data.shape()) + " need");
    scatter.copyData();
    const AxisSplit split = splitAt(data.shape(), axis);
    const std::size_t picks = scatter.indices().count();
    const auto extent = static_cast<std::int64_t>(split.extent);
    for (std::size_t p = 0; p < picks; ++p) {
        const std::size_t index = scatter.position(p, extent);
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::size_t i = 0; i < split.inner; ++i)
                scatter.combine((o * split.extent + index) * split.inner + i, (o * picks + p) * split.inner + i);
    }
    return scatter.result();
}

// updates and indices share a shape, data's but along axis; updates[..., i, ...] goes to
// data[..., indices[..., i, ...], ...].
std::vector<Tensor> scatterAlongAxis(const OpInputs& op) {
    Scatter scatter(op);
    const Tensor &data = scatter.data(), &indices = scatter.indices();
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), data.rank());
    bool fits = indices.rank() == data.rank();
    for (std::size_t k = 0; fits && k < data.rank(); ++k) fits = k == axis || indices.shape()[k] == data.shape()[k];
    if (!fits)
        op.fail("indices " + shapeText(indices.shape()) + " must have the shape of data " + shapeText(data.shape()) +
                " but along axis " + std::to_string(axis) + ".");
    scatter.requireUpdatesShape(indices.shape(), "indices need");
    scatter.copyData();
    const AxisSplit in = splitAt(data.shape(), axis), along = splitAt(indices.shape(), axis);
    const auto extent = static_cast<std::int64_t>(in.extent);
    for (std::size_t o = 0; o < along.outer; ++o)
        for (std::size_t e = 0; e < along.extent; ++e)
            for (std::size_t i = 0; i < along.inner; ++i) {
                const std::size_t at = (o * along.extent + e) * along.inner + i;
                scatter.combine((o * in.extent + scatter.position(at, extent)) * in.inner + i, at);
            }
    return scatter.result();
}

// The last axis of indices holds tuples indexing the first axes of data; each names the slice
// of data the matching slice of updates[indices.shape[:-1], data.shape[depth:]] goes to.
std::vector<Tensor> scatterNd(const OpInputs& op) {
    Scatter scatter(op);
    const Tensor &data = scatter.data(), &indices = scatter.indices();
    if (indices.rank() == 0) op.fail("indices must have at least one axis.");
    const auto depth = static_cast<std::size_t>(indices.shape().back());
    if (depth > data.rank())
        op.fail("index tuples of " + std::to_string(depth) + " do not fit data of rank " + std::to_string(data.rank()) + ".");
    Shape expected(indices.shape().begin(), indices.shape().end() - 1);
    expected.insert(expected.end(), data.shape().begin() + static_cast<std::ptrdiff_t>(depth), data.shape().end());
    scatter.requireUpdatesShape(expected, "indices " + shapeText(indices.shape()) + " into data " + shapeText(data.shape()) + " need");
    scatter.copyData();
    const auto strides = denseStridesOf(data.shape());
    const std::size_t tuples = elementCount(Shape(indices.shape().begin(), indices.shape().end() - 1));
    const std::size_t block = elementCount(Shape(data.shape().begin() + static_cast<std::ptrdiff_t>(depth), data.shape().end()));
    for (std::size_t t = 0; t < tuples; ++t) {
        std::size_t offset = 0;
        for (std::size_t j = 0; j < depth; ++j)
            offset += scatter.position(t * depth + j, data.shape()[j]) * static_cast<std::size_t>(strides[j]);
        for (std::size_t e = 0; e < block; ++e) scatter.combine(offset + e, t * block + e);
    }
    return scatter.result();
}

}  // namespace

void addScatterKernels(KernelTable& table) {
    table["scatter"] = scatter;
    table["scatter_along_axis"] = scatterAlongAxis;
    table["scatter_nd"] = scatterNd;
}

}  // namespace coreml::mlprogram

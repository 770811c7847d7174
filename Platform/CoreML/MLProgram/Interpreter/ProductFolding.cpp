// The steps the interpreter folds into the product before them (CompiledFunction::foldIntoProducts),
// and the convolutions it moves to the step that first reads their values for that.
#include "Platform/CoreML/MLProgram/Kernels/ConvolutionKernels.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"

#include <algorithm>

namespace coreml::mlprogram {
namespace {

// The activations a product can apply as it writes its results: kernels of one float function
// without parameters (ActivationKernels.cpp), so the folded step computes what the two did.
const std::map<std::string, FloatFunction>& foldedActivations() {
    static const std::map<std::string, FloatFunction> activations = {
        {"relu", FloatFunction::relu},       {"relu6", FloatFunction::relu6}, {"sigmoid", FloatFunction::sigmoid},
        {"tanh", FloatFunction::tanh},       {"silu", FloatFunction::silu},   {"softsign", FloatFunction::softsign}};
    return activations;
}

}  // namespace

std::optional<std::size_t> CompiledFunction::singleSlot(const Step& step, const char* name) {
    const auto argument = step.arguments.find(name);
    if (argument == step.arguments.end() || argument->second.isTuple || argument->second.slots.size() != 1) return std::nullopt;
    return argument->second.slots[0];
}

std::optional<std::size_t> CompiledFunction::otherOperandOf(const Step& step, std::size_t slot) {
    const auto x = singleSlot(step, "x"), y = singleSlot(step, "y");
    if (step.arguments.size() != 2 || !x || !y) return std::nullopt;
    if (*x == slot) return *y;
    if (*y == slot) return *x;
    return std::nullopt;
}

std::optional<std::size_t> CompiledFunction::firstReaderAfter(std::size_t after, std::size_t slot) const {
    for (std::size_t j = after + 1; j < steps_.size(); ++j)
        for (const auto& [name, argument] : steps_[j].arguments)
            if (std::count(argument.slots.begin(), argument.slots.end(), slot) > 0) return j;
    return std::nullopt;
}

std::map<std::size_t, std::size_t> CompiledFunction::readCounts() const {
    std::map<std::size_t, std::size_t> reads;
    for (const auto& step : steps_)
        for (const auto& [name, argument] : step.arguments)
            for (auto slot : argument.slots) ++reads[slot];
    for (const auto& output : function_.outputs) ++reads[slotByName_.at(output)];
    return reads;
}

std::size_t CompiledFunction::readsOf(const std::map<std::size_t, std::size_t>& reads, std::size_t slot) {
    const auto found = reads.find(slot);
    return found == reads.end() ? 0 : found->second;
}

std::map<std::size_t, std::size_t> CompiledFunction::producersOfSlots() const {
    std::map<std::size_t, std::size_t> producers;
    for (std::size_t k = 0; k < steps_.size(); ++k)
        for (auto slot : steps_[k].outputSlots) producers[slot] = k;
    return producers;
}

void CompiledFunction::dropSteps(const std::vector<bool>& dropped) {
    std::vector<Step> kept;
    kept.reserve(steps_.size());
    for (std::size_t k = 0; k < steps_.size(); ++k)
        if (!dropped[k]) kept.push_back(std::move(steps_[k]));
    steps_ = std::move(kept);
}

bool CompiledFunction::isDepthwiseOf(const Step& step, std::size_t slot, const ValueType& type) const {
    const auto x = singleSlot(step, "x"), weight = singleSlot(step, "weight"), groups = singleSlot(step, "groups");
    if (step.site.type != "conv" || !x || *x != slot || !weight || !groups || !isKnownValue(constants_[*weight]) ||
        !isKnownValue(constants_[*groups]) || type.shape.size() < 3)
        return false;
    const std::int64_t channels = type.shape[1];
    const Shape& kernel = constants_[*weight].tensor.shape();
    const Tensor& groupCount = constants_[*groups].tensor;
    return channels > 1 && kernel.size() == type.shape.size() && kernel[1] == 1 && kernel[0] % channels == 0 &&
           groupCount.count() == 1 && groupCount.number(0) == double(channels);
}

void CompiledFunction::deferConvolutionsToTheirMasks() {
    // A subsampling front's stage as programs write it: a convolution, then its mask worked out
    // from its result's shape (steps that read that shape alone, and steps on the length), then
    // the result multiplied by the mask, perhaps activated, and convolved depthwise. The
    // convolution moves to just before its mask's product, its result's shape now worked out
    // from its input (kConvolutionShape), so that the steps after it fold into it and its result
    // is never whole.
    const auto reads = readCounts();
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const Step& convolution = steps_[k];
        if (convolution.site.type != "conv" || convolution.outputSlots.size() != 1 || !isFloating(convolution.outputDTypes[0]))
            continue;
        const std::size_t result = convolution.outputSlots[0];
        const ValueType& type = convolution.outputTypes[0];
        // The steps that read the result for its shape, and the first that reads it otherwise.
        std::vector<std::size_t> shapeReaders;
        std::optional<std::size_t> masking;
        for (std::size_t j = k + 1; j < steps_.size() && !masking; ++j) {
            const Step& step = steps_[j];
            bool reading = false;
            for (const auto& [name, argument] : step.arguments)
                reading = reading || std::count(argument.slots.begin(), argument.slots.end(), result) > 0;
            if (!reading) continue;
            if (step.site.type == "shape" && step.arguments.size() == 1 && singleSlot(step, "x") == result) shapeReaders.push_back(j);
            else masking = j;
        }
        if (!masking || *masking == k + 1 || readsOf(reads, result) != shapeReaders.size() + 1) continue;
        const Step& mul = steps_[*masking];
        if (mul.site.type != "mul" || !otherOperandOf(mul, result) || mul.outputSlots.size() != 1 ||
            mul.outputDTypes[0] != convolution.outputDTypes[0] || mul.outputTypes[0].kind != type.kind ||
            mul.outputTypes[0].shape != type.shape || readsOf(reads, mul.outputSlots[0]) != 1 || *masking + 1 >= steps_.size())
            continue;
        // Perhaps an activation of the product alone, then a depthwise convolution of what came.
        std::size_t next = *masking + 1, input = mul.outputSlots[0];
        const Step& activation = steps_[next];
        if (foldedActivations().count(activation.site.type) && activation.arguments.size() == 1 &&
            singleSlot(activation, "x") == input && activation.outputSlots.size() == 1 &&
            activation.outputDTypes[0] == mul.outputDTypes[0] && next + 1 < steps_.size() && readsOf(reads, activation.outputSlots[0]) == 1)
            input = activation.outputSlots[0], ++next;
        if (!isDepthwiseOf(steps_[next], input, type)) continue;
        for (const std::size_t reader : shapeReaders) {
            Step& shape = steps_[reader];
            shape.site.type = kConvolutionShape;
            shape.kernel = &convolutionShapeKernel();
            shape.arguments = convolution.arguments;
            shape.arguments.erase("bias");
        }
        // The step now at k is the one after the convolution, looked at in the next round.
        std::rotate(steps_.begin() + std::ptrdiff_t(k), steps_.begin() + std::ptrdiff_t(k + 1),
                    steps_.begin() + std::ptrdiff_t(*masking));
        --k;
    }
}

void CompiledFunction::joinProductsOfOneInput() {
    // A linear that can join others of its input: its x and a quantized constant weight of
    // that depth, perhaps a constant bias, nothing folded in.
    const auto joinable = [&](const Step& step) -> std::optional<std::size_t> {
        const auto x = singleSlot(step, "x"), weight = singleSlot(step, "weight"), bias = singleSlot(step, "bias");
        if (step.site.type != "linear" || step.followedBy || !x || !weight || step.arguments.size() != (bias ? 3u : 2u) ||
            step.outputSlots.size() != 1 || !isFloating(step.outputDTypes[0]) || (bias && !isKnownValue(constants_[*bias])))
            return std::nullopt;
        const Tensor& weights = constants_[*weight].tensor;
        if (!weights.quantizedRows() || weights.rank() != 2 || weights.shape()[1] <= 0) return std::nullopt;
        return x;
    };
    std::vector<bool> dropped(steps_.size());
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const auto x = dropped[k] ? std::nullopt : joinable(steps_[k]);
        if (!x) continue;
        const Step& first = steps_[k];
        const std::int64_t depth = constants_[*singleSlot(first, "weight")].tensor.shape()[1];
        const bool biased = first.arguments.count("bias") != 0;
        std::vector<std::size_t> joined{k};
        for (std::size_t j = k + 1; j < steps_.size(); ++j) {
            const Step& other = steps_[j];
            if (dropped[j] || joinable(other) != x || (other.arguments.count("bias") != 0) != biased ||
                other.outputDTypes[0] != first.outputDTypes[0] ||
                constants_[*singleSlot(other, "weight")].tensor.shape()[1] != depth)
                continue;
            joined.push_back(j);
        }
        if (joined.size() < 2) continue;
        Step step;
        step.kernel = &joinedLinearKernel();
        step.site = {kJoinedLinear, first.site.name, first.site.line};
        step.arguments["x"] = {{*x}, false};
        ArgumentSlots weights{{}, true}, biases{{}, true};
        for (const std::size_t j : joined) {
            const Step& linear = steps_[j];
            weights.slots.push_back(*singleSlot(linear, "weight"));
            if (biased) biases.slots.push_back(*singleSlot(linear, "bias"));
            step.outputSlots.push_back(linear.outputSlots[0]);
            step.outputTypes.push_back(linear.outputTypes[0]);
            step.outputDTypes.push_back(linear.outputDTypes[0]);
            dropped[j] = j != k;
        }
        step.arguments["weights"] = std::move(weights);
        if (biased) step.arguments["biases"] = std::move(biases);
        steps_[k] = std::move(step);
    }
    dropSteps(dropped);
}

void CompiledFunction::foldNormsIntoProducts() {
    // A layer norm over the last axis whose result one product alone reads as its activations: a
    // linear by a quantized constant weight, linears joined, or a pointwise convolution by one
    // that reads the norm's frames in place (its transpose to channels folded in: a convolution
    // module's first). The product makes each row of the
    // norm where it quantizes its activations (ActivationNorm, MatrixProduct.hpp), and the norm's
    // result is never whole; a norm that any other step reads stays a step of its own.
    const auto reads = readCounts();
    const auto producers = producersOfSlots();
    const auto quantizedConstant = [&](std::size_t slot) {
        return isKnownValue(constants_[slot]) && constants_[slot].tensor.quantizedRows() != nullptr;
    };
    std::vector<bool> folded(steps_.size(), false);
    for (Step& product : steps_) {
        const auto x = singleSlot(product, "x");
        const bool linear = product.site.type == "linear", joined = product.site.type == kJoinedLinear;
        const bool convolution = isPointwiseConvolution(product) && product.arguments.count(kFoldedTransposeX);
        if ((!linear && !joined && !convolution) || !x || readsOf(reads, *x) != 1 || product.outputDTypes.empty() ||
            product.arguments.count(std::string(kFoldedRowNormPrefix) + "axes"))
            continue;
        const auto weights = product.arguments.find(joined ? "weights" : "weight");
        if (weights == product.arguments.end() || weights->second.slots.empty() ||
            !std::all_of(weights->second.slots.begin(), weights->second.slots.end(), quantizedConstant))
            continue;
        const auto producer = producers.find(*x);
        if (producer == producers.end() || folded[producer->second]) continue;
        const Step& norm = steps_[producer->second];
        const auto input = singleSlot(norm, "x"), axes = singleSlot(norm, "axes");
        if (norm.site.type != "layer_norm" || norm.ownKernel || norm.followedBy || norm.outputSlots.size() != 1 || !input ||
            !axes || !isKnownValue(constants_[*axes]) || norm.outputDTypes[0] != product.outputDTypes[0])
            continue;
        const Tensor& along = constants_[*axes].tensor;
        const auto rank = static_cast<double>(norm.outputTypes[0].shape.size());
        if (rank < 1 || along.count() != 1 || isFloating(along.dtype()) || (along.number(0) != -1 && along.number(0) != rank - 1))
            continue;
        bool parameters = true;
        for (const auto& [name, argument] : norm.arguments) {
            if (name == "x") continue;
            const auto slot = singleSlot(norm, name.c_str());
            parameters = parameters && (name == "axes" || name == "gamma" || name == "beta" || name == "epsilon") && slot &&
                         isKnownValue(constants_[*slot]);
        }
        if (!parameters) continue;
        product.arguments["x"] = {{*input}, false};
        for (const auto& [name, argument] : norm.arguments)
            if (name != "x") product.arguments[kFoldedRowNormPrefix + name] = argument;
        folded[producer->second] = true;
    }
    dropSteps(folded);
}

std::optional<std::vector<std::int64_t>> CompiledFunction::transposeOrder(const Step& step, std::optional<std::size_t> slot) const {
    const auto x = singleSlot(step, "x"), perm = singleSlot(step, "perm");
    if (step.site.type != "transpose" || step.arguments.size() != 2 || !x || (slot && *x != *slot) || !perm ||
        !isKnownValue(constants_[*perm]) || step.outputSlots.size() != 1 || !isFloating(step.outputDTypes[0]))
        return std::nullopt;
    const Tensor& order = constants_[*perm].tensor;
    const auto rank = std::int64_t(order.count());
    if (rank < 2 || std::int64_t(step.outputTypes[0].shape.size()) != rank) return std::nullopt;
    std::vector<std::int64_t> axes;
    for (std::size_t k = 0; k < order.count(); ++k) {
        const auto axis = std::int64_t(order.number(k));
        axes.push_back(axis < 0 ? axis + rank : axis);
    }
    return axes;
}

bool CompiledFunction::isPointwiseConvolution(const Step& step) const {
    const auto weight = singleSlot(step, "weight"), groups = singleSlot(step, "groups");
    if (step.site.type != "conv" || !weight || !isKnownValue(constants_[*weight]) || step.outputSlots.size() != 1 ||
        (groups && (!isKnownValue(constants_[*groups]) || constants_[*groups].tensor.number(0) != 1.0)))
        return false;
    const Shape& kernel = constants_[*weight].tensor.shape();
    return kernel.size() == 3 && kernel[2] == 1 && step.outputTypes[0].shape.size() == 3 && step.outputTypes[0].shape[0] == 1;
}

void CompiledFunction::foldTransposesIntoProducts() {
    // Attention's heads as programs write them: a projection's [1, T, H, d] transposed to
    // [1, H, T, d] for each head's matmul, and the matmuls' results transposed back to [1, T, H,
    // d]; a convolution module's frames [1, T, C] transposed to channels [1, C, T] for its first
    // pointwise convolution, and its last one's result transposed back. Each transpose was a copy
    // of its whole value: a matmul reads each head's rows where they lie instead, a head's width
    // apart, and writes its results there (the last axis stays last); a pointwise convolution
    // reads the frames as the vectors it multiplies and writes its results by frame, as its
    // kernel makes them.
    const auto reads = readCounts();
    const auto readOnce = [&](std::size_t slot) { return readsOf(reads, slot) == 1; };
    const auto producers = producersOfSlots();
    std::vector<bool> folded(steps_.size(), false);
    const auto keepsLastAxis = [](const std::vector<std::int64_t>& order) { return order.back() == std::int64_t(order.size() - 1); };
    const std::vector<std::int64_t> channelsAndFrames{0, 2, 1};
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        Step& product = steps_[k];
        const bool matmul = product.site.type == "matmul" && product.outputSlots.size() == 1 && isFloating(product.outputDTypes[0]);
        const bool pointwise = isPointwiseConvolution(product) && isFloating(product.outputDTypes[0]);
        if (!matmul && !pointwise) continue;
        // Whether a transpose by `order` folds into this product's operand or result.
        const auto folds = [&](const std::vector<std::int64_t>& order) {
            return matmul ? keepsLastAxis(order) : order == channelsAndFrames;
        };
        for (const auto& [operand, folding] : {std::pair{"x", kFoldedTransposeX}, std::pair{"y", kFoldedTransposeY}}) {
            const auto slot = singleSlot(product, operand);
            const auto producer = slot ? producers.find(*slot) : producers.end();
            if ((!matmul && std::string_view(operand) == "y") || producer == producers.end() || folded[producer->second] ||
                !readOnce(*slot))
                continue;
            const Step& transpose = steps_[producer->second];
            const auto order = transposeOrder(transpose);
            if (!order || !folds(*order) || transpose.outputDTypes[0] != product.outputDTypes[0]) continue;
            product.arguments[operand] = transpose.arguments.at("x");
            product.arguments[folding] = transpose.arguments.at("perm");
            folded[producer->second] = true;
        }
        // The one step that reads the result, when it transposes it (a convolution's result only
        // when nothing else was folded into it).
        const std::size_t result = product.outputSlots[0];
        const bool finishedAlone = matmul || (!product.followedBy && std::none_of(product.arguments.begin(), product.arguments.end(),
                                                                                 [](const auto& argument) {
                                                                                     return argument.first.starts_with("folded_") &&
                                                                                            argument.first != kFoldedTransposeX;
                                                                                 }));
        if (!readOnce(result) || !finishedAlone) continue;
        const auto j = firstReaderAfter(k, result);
        if (!j) continue;
        const Step& reader = steps_[*j];
        const auto order = transposeOrder(reader, result);
        if (order && folds(*order) && reader.outputDTypes[0] == product.outputDTypes[0]) {
            product.arguments[kFoldedResultTranspose] = reader.arguments.at("perm");
            product.outputSlots = reader.outputSlots;
            product.outputTypes = reader.outputTypes;
            folded[*j] = true;
            if (pointwise) foldResidualIntoConvolution(k, *j, readOnce, producers, folded);
        }
    }
    dropSteps(folded);
}

void CompiledFunction::foldResidualIntoConvolution(std::size_t k, std::size_t transposed,
                                                   const std::function<bool(std::size_t)>& readOnce,
                                                   const std::map<std::size_t, std::size_t>& producers,
                                                   std::vector<bool>& folded) {
    // A convolution module's last pointwise convolution, its result transposed back to frames,
    // then added to the residual stream: the sum is made as the product writes its results. The
    // residual must be there when the convolution runs (made before it, or an input).
    Step& product = steps_[k];
    const std::size_t result = product.outputSlots[0];
    if (!readOnce(result)) return;
    const auto j = firstReaderAfter(transposed, result);
    if (!j) return;
    const Step& reader = steps_[*j];
    const auto residual = otherOperandOf(reader, result);
    if (reader.site.type != "add" || folded[*j] || reader.ownKernel || reader.followedBy || !residual || *residual == result ||
        reader.outputSlots.size() != 1 || reader.outputDTypes[0] != product.outputDTypes[0] ||
        reader.outputTypes[0].kind != product.outputTypes[0].kind || reader.outputTypes[0].shape != product.outputTypes[0].shape)
        return;
    if (const auto maker = producers.find(*residual); maker != producers.end() && maker->second >= k) return;
    product.arguments[kFoldedAddend] = {{*residual}, false};
    product.outputSlots = reader.outputSlots;
    product.outputTypes = reader.outputTypes;
    folded[*j] = true;
}

std::optional<CompiledFunction::RelativeShift> CompiledFunction::relativeShiftOf(
    std::size_t slot, const std::function<bool(std::size_t)>& readOnce, const std::map<std::size_t, std::size_t>& producers,
    const std::map<std::size_t, Shape>& declaredShapes, const std::vector<bool>& folded) const {
    // The step that alone reads `slot`'s producer's result, of `type` with exactly `names`.
    const auto producerOf = [&](std::size_t value, const char* type,
                                std::initializer_list<const char*> names) -> std::optional<std::size_t> {
        const auto producer = producers.find(value);
        if (producer == producers.end() || folded[producer->second] || !readOnce(value)) return std::nullopt;
        const Step& step = steps_[producer->second];
        if (step.site.type != type || step.outputSlots.size() != 1 || step.arguments.size() != names.size()) return std::nullopt;
        for (const char* name : names)
            if (!singleSlot(step, name)) return std::nullopt;
        return producer->second;
    };
    const auto constantIntegers = [&](std::size_t value) -> std::optional<std::vector<std::int64_t>> {
        const Tensor& tensor = constants_[value].tensor;
        if (!isKnownValue(constants_[value]) || tensor.empty() || isFloating(tensor.dtype())) return std::nullopt;
        std::vector<std::int64_t> values;
        for (std::size_t i = 0; i < tensor.count(); ++i) values.push_back(static_cast<std::int64_t>(tensor.number(i)));
        return values;
    };
    // kept = slice(unfolded, 0 ... 0, end), unfolded = reshape(dropped), dropped = slice(folded, 0 ... 1 0, the
    // folded shape), folded = reshape(padded), padded = pad(scores, one place before the last axis).
    const auto kept = producerOf(slot, "slice_by_index", {"x", "begin", "end"});
    if (!kept) return std::nullopt;
    const auto unfolded = producerOf(*singleSlot(steps_[*kept], "x"), "reshape", {"x", "shape"});
    if (!unfolded) return std::nullopt;
    const auto dropped = producerOf(*singleSlot(steps_[*unfolded], "x"), "slice_by_index", {"x", "begin", "end"});
    if (!dropped) return std::nullopt;
    const auto foldedRows = producerOf(*singleSlot(steps_[*dropped], "x"), "reshape", {"x", "shape"});
    if (!foldedRows) return std::nullopt;
    const std::size_t paddedSlot = *singleSlot(steps_[*foldedRows], "x");
    const auto producer = producers.find(paddedSlot);
    if (producer == producers.end() || folded[producer->second] || !readOnce(paddedSlot)) return std::nullopt;
    const Step& pad = steps_[producer->second];
    const auto mode = singleSlot(pad, "mode");
    if (pad.site.type != "pad" || !singleSlot(pad, "x") || !singleSlot(pad, "pad") || !mode || !constants_[*mode].text ||
        *constants_[*mode].text != "constant")
        return std::nullopt;
    for (const auto& [name, argument] : pad.arguments)
        if (name != "x" && name != "pad" && name != "mode" && name != "constant_val") return std::nullopt;
    const std::size_t rank = declaredShapes.at(*singleSlot(pad, "x")).size();
    if (rank < 2 || declaredShapes.at(slot).size() != rank) return std::nullopt;
    std::vector<std::int64_t> amounts(2 * rank, 0), droppedBegin(rank, 0), keptBegin(rank, 0);
    amounts[2 * rank - 2] = 1, droppedBegin[rank - 2] = 1;
    if (constantIntegers(*singleSlot(pad, "pad")) != amounts ||
        constantIntegers(*singleSlot(steps_[*dropped], "begin")) != droppedBegin ||
        constantIntegers(*singleSlot(steps_[*kept], "begin")) != keptBegin ||
        *singleSlot(steps_[*dropped], "end") != *singleSlot(steps_[*foldedRows], "shape"))
        return std::nullopt;
    return RelativeShift{*singleSlot(pad, "x"),
                         {*singleSlot(steps_[*foldedRows], "shape"), *singleSlot(steps_[*unfolded], "shape"),
                          *singleSlot(steps_[*kept], "end")},
                         {producer->second, *foldedRows, *dropped, *unfolded, *kept}};
}

void CompiledFunction::foldElementwiseIntoSoftmax() {
    // Attention's scores as programs write them: the content and position scores summed, scaled
    // and masked, each a step over the whole [1, H, T, T], then the softmax. The softmax makes
    // each row of their last result as it takes the row: the steps' operations one after
    // another, each result rounded as the step's would be.
    constexpr std::size_t kMostTerms = 4;
    const auto reads = readCounts();
    const auto readOnce = [&](std::size_t slot) { return readsOf(reads, slot) == 1; };
    const auto producers = producersOfSlots();
    std::map<std::size_t, Shape> declaredShapes;
    for (const auto& [name, slot] : slotByName_) declaredShapes[slot] = typeByName_.at(name).shape;
    std::vector<bool> folded(steps_.size(), false);
    for (Step& softmax : steps_) {
        const auto x = singleSlot(softmax, "x");
        if (softmax.site.type != "softmax" || !x || softmax.outputSlots.size() != 1 || !isFloating(softmax.outputDTypes[0]))
            continue;
        const Shape& shape = softmax.outputTypes[0].shape;
        // Only along the last axis, whose rows lie together.
        const auto axis = singleSlot(softmax, "axis");
        if (axis && (!isKnownValue(constants_[*axis]) || constants_[*axis].tensor.count() != 1)) continue;
        const double along = axis ? constants_[*axis].tensor.number(0) : -1.0;
        if (along != -1.0 && along != double(shape.size()) - 1) continue;
        // Whether the value in `slot` broadcasts along the rows of `shape`: no more axes, each
        // one or the rows' own size (the last one or the rows' width).
        const auto broadcastsToRows = [&](std::size_t slot) {
            const Shape& operand = declaredShapes.at(slot);
            if (operand.size() > shape.size() || shape.empty()) return false;
            const std::size_t offset = shape.size() - operand.size();
            for (std::size_t axis = 0; axis < operand.size(); ++axis)
                if (operand[axis] != 1 && operand[axis] != shape[axis + offset]) return false;
            return true;
        };
        // From the softmax back, each step whose result only the step after it reads.
        std::vector<std::pair<std::string, std::size_t>> terms;  // outermost first
        std::vector<std::size_t> chain;
        std::size_t running = *x;
        while (terms.size() < kMostTerms && readOnce(running)) {
            const auto producer = producers.find(running);
            if (producer == producers.end() || folded[producer->second]) break;
            const Step& step = steps_[producer->second];
            const auto a = singleSlot(step, "x"), b = singleSlot(step, "y");
            const bool commutes = step.site.type == "add" || step.site.type == "mul";
            if ((!commutes && step.site.type != "sub") || step.arguments.size() != 2 || !a || !b || *a == *b ||
                step.outputSlots.size() != 1 || step.outputDTypes[0] != softmax.outputDTypes[0] ||
                step.outputTypes[0].shape != shape)
                break;
            // The operand that goes on has the result's shape; the other broadcasts to its rows.
            std::optional<std::pair<std::size_t, std::size_t>> split;  // {going on, other}
            if (declaredShapes.at(*a) == shape && broadcastsToRows(*b)) split = {*a, *b};
            else if (commutes && declaredShapes.at(*b) == shape && broadcastsToRows(*a)) split = {*b, *a};
            if (!split) break;
            terms.emplace_back(step.site.type, split->second);
            chain.push_back(producer->second);
            running = split->first;
        }
        if (terms.empty()) continue;
        softmax.arguments["x"] = {{running}, false};
        for (std::size_t k = 0; k < terms.size(); ++k) {
            const auto& [operation, operand] = terms[terms.size() - 1 - k];
            const std::string name = kFoldedTermPrefix + std::to_string(k) + "_" + operation;
            if (const auto shift = relativeShiftOf(operand, readOnce, producers, declaredShapes, folded)) {
                // The term reads the position scores themselves, each row where the shift takes it.
                softmax.arguments[name + kFoldedShiftedSuffix] = {{shift->scores}, false};
                softmax.arguments[name + kFoldedShiftShapesSuffix] = {shift->shapes, true};
                for (const std::size_t step : shift->steps) folded[step] = true;
                continue;
            }
            softmax.arguments[name] = {{operand}, false};
        }
        for (const std::size_t step : chain) folded[step] = true;
    }
    dropSteps(folded);
}

bool CompiledFunction::foldsGate(const Step& product, std::size_t k, std::map<std::size_t, std::size_t>& reads) const {
    if (k + 3 >= steps_.size()) return false;
    const Step &split = steps_[k + 1], &sigmoid = steps_[k + 2], &mul = steps_[k + 3];
    const std::size_t result = product.outputSlots[0];
    const Shape& shape = product.outputTypes[0].shape;
    const DType type = product.outputDTypes[0];
    // The split: of the result alone, in two along axis 1, by count or by two equal sizes.
    const auto axis = singleSlot(split, "axis"), count = singleSlot(split, "num_splits"), sizes = singleSlot(split, "split_sizes");
    if (split.site.type != "split" || singleSlot(split, "x") != result || reads[result] != 1 || shape.size() < 3 ||
        shape[1] <= 0 || shape[1] % 2 != 0 || !axis || !isKnownValue(constants_[*axis]) || split.arguments.size() != 3 ||
        (count.has_value() == sizes.has_value()) || split.outputSlots.size() != 2)
        return false;
    const Tensor& along = constants_[*axis].tensor;
    const auto rank = static_cast<double>(shape.size());
    if (along.count() != 1 || isFloating(along.dtype()) || (along.number(0) != 1 && along.number(0) != 1 - rank)) return false;
    const Tensor* parts = count && isKnownValue(constants_[*count]) ? &constants_[*count].tensor
                          : sizes && isKnownValue(constants_[*sizes]) ? &constants_[*sizes].tensor
                                                                       : nullptr;
    if (!parts || isFloating(parts->dtype())) return false;
    const double halfChannels = double(shape[1] / 2);
    if (count ? parts->count() != 1 || parts->number(0) != 2
              : parts->count() != 2 || parts->number(0) != halfChannels || parts->number(1) != halfChannels)
        return false;
    for (std::size_t i = 0; i < 2; ++i)
        if (split.outputDTypes[i] != type || reads[split.outputSlots[i]] != 1) return false;
    // The sigmoid of the second half, then the first half times it.
    const std::size_t first = split.outputSlots[0], second = split.outputSlots[1];
    if (sigmoid.site.type != "sigmoid" || sigmoid.arguments.size() != 1 || singleSlot(sigmoid, "x") != second ||
        sigmoid.outputSlots.size() != 1 || sigmoid.outputDTypes[0] != type || reads[sigmoid.outputSlots[0]] != 1)
        return false;
    return mul.site.type == "mul" && otherOperandOf(mul, sigmoid.outputSlots[0]) == first && mul.outputSlots.size() == 1 &&
           mul.outputDTypes[0] == type && mul.outputTypes[0].kind == split.outputTypes[0].kind &&
           mul.outputTypes[0].shape == split.outputTypes[0].shape;
}

void CompiledFunction::foldIntoProducts() {
    const auto& activations = foldedActivations();
    deferConvolutionsToTheirMasks();
    std::map<std::size_t, std::size_t> reads = readCounts();
    const auto single = singleSlot;
    // Whether `next` reads only the result in `slot` (read by nothing else) and makes one of
    // the same type.
    const auto readsOnlyResult = [&](const Step& next, std::size_t slot, const Step& product) {
        return reads[slot] == 1 && next.outputSlots.size() == 1 && next.outputDTypes[0] == product.outputDTypes[0];
    };
    // Of a binary step's x and y, the slot that is not `slot` when the other is it.
    const auto otherOperand = otherOperandOf;
    std::vector<Step> kept;
    kept.reserve(steps_.size());
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        Step& step = steps_[k];
        kept.push_back(std::move(step));
        Step& product = kept.back();
        const bool linear = product.site.type == "linear", convolution = product.site.type == "conv";
        if ((!linear && !convolution) || product.outputSlots.size() != 1 || !isFloating(product.outputDTypes[0])) continue;
        const ValueType productType = product.outputTypes[0];
        // Each step folded in hands its result on to the next, in the product's place.
        const auto takeResultOf = [&](const Step& next) {
            product.outputSlots = next.outputSlots;
            product.outputTypes = next.outputTypes;
            product.outputDTypes = next.outputDTypes;
            ++k;
        };
        // A gated linear unit of a convolution's result (a convolution module's, after its first
        // pointwise convolution): the result split in two halves along the channels, the sigmoid
        // of the second, its product with the first, each read by the next step alone. The
        // product makes the gate's channels from both halves as it writes them, and nothing
        // else is folded in after it.
        if (convolution && foldsGate(product, k, reads)) {
            product.arguments[kFoldedGate] = steps_[k + 1].arguments.at("axis");
            k += 2;
            takeResultOf(steps_[k + 1]);
            continue;
        }
        // A batch_norm of constant statistics, one of each a channel, over a convolution's result.
        if (convolution && k + 1 < steps_.size() && steps_[k + 1].site.type == "batch_norm") {
            const Step& next = steps_[k + 1];
            const Shape& shape = productType.shape;
            const std::int64_t channels = shape.size() >= 2 ? shape[1] : 0;
            bool constants = channels > 0 && next.arguments.count("mean") && next.arguments.count("variance");
            for (const auto& [name, argument] : next.arguments) {
                if (name == "x") continue;
                const auto slot = single(next, name.c_str());
                constants = constants && slot && isKnownValue(constants_[*slot]);
                if (constants && name != "epsilon")
                    constants = constants_[*slot].tensor.count() == static_cast<std::size_t>(channels);
            }
            if (constants && single(next, "x") == product.outputSlots[0] && readsOnlyResult(next, product.outputSlots[0], product)) {
                for (const auto& [name, argument] : next.arguments)
                    if (name != "x") product.arguments[kFoldedNormPrefix + name] = argument;
                takeResultOf(next);
            }
        }
        // The binary step of `type` next, when its result keeps the product's kind and shape: its
        // other operand becomes the product's argument `name`.
        const auto foldKeepingShape = [&](const char* type, const char* name) {
            if (k + 1 >= steps_.size() || steps_[k + 1].site.type != type) return;
            const Step& next = steps_[k + 1];
            const auto operand = otherOperand(next, product.outputSlots[0]);
            if (operand && readsOnlyResult(next, product.outputSlots[0], product) &&
                next.outputTypes[0].kind == productType.kind && next.outputTypes[0].shape == productType.shape) {
                product.arguments[name] = {{*operand}, false};
                takeResultOf(next);
            }
        };
        // A multiplication by a factor that broadcasts to the result (a length mask).
        if (convolution) foldKeepingShape("mul", kFoldedMask);
        if (k + 1 < steps_.size()) {
            const Step& next = steps_[k + 1];
            const auto function = activations.find(next.site.type);
            if (function != activations.end() && next.arguments.size() == 1 && single(next, "x") == product.outputSlots[0] &&
                readsOnlyResult(next, product.outputSlots[0], product)) {
                product.followedBy = function->second;
                takeResultOf(next);
            }
        }
        if (convolution) {
            // A depthwise convolution of the result (one input channel a group, as many groups
            // as the result has channels): its kernel runs plane by plane on each of the result's
            // planes as they are made, so that the result is never whole. The depthwise step's
            // own followers stay steps of their own.
            if (k + 1 < steps_.size() && steps_[k + 1].site.type == "conv" &&
                isDepthwiseOf(steps_[k + 1], product.outputSlots[0], productType) &&
                readsOnlyResult(steps_[k + 1], product.outputSlots[0], product)) {
                for (const auto& [name, argument] : steps_[k + 1].arguments)
                    if (name != "x") product.arguments[kFoldedDepthwisePrefix + name] = argument;
                takeResultOf(steps_[k + 1]);
            }
            continue;
        }
        // A scaling by a constant of one value (a half-step residual branch's 0.5).
        if (k + 1 < steps_.size() && steps_[k + 1].site.type == "mul") {
            const Step& next = steps_[k + 1];
            const auto factor = otherOperand(next, product.outputSlots[0]);
            if (factor && isKnownValue(constants_[*factor]) &&
                constants_[*factor].tensor.count() == 1 && isFloating(constants_[*factor].tensor.dtype()) &&
                readsOnlyResult(next, product.outputSlots[0], product)) {
                product.arguments[kFoldedScale] = {{*factor}, false};
                takeResultOf(next);
            }
        }
        // The sum with a value of the product's type (a residual connection's).
        foldKeepingShape("add", kFoldedAddend);
    }
    steps_ = std::move(kept);
    foldTransposesIntoProducts();
    foldElementwiseIntoSoftmax();
}

}  // namespace coreml::mlprogram

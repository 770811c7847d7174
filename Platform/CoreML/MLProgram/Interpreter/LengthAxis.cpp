// The input axis a program declared at fixed shapes may run shorter along, and its steps' types at
// such a length (CompiledFunction::LengthAxis).
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Shapes/LengthShapeRules.hpp"

#include <algorithm>

namespace coreml::mlprogram {
namespace {

// Small values (shapes and arithmetic on them) are worked out element by element; anything
// larger only by its shape.
constexpr std::size_t kLargestWorkedOut = 4096;

bool hasOpenDimension(const Shape& shape) {
    return std::find(shape.begin(), shape.end(), kFlexibleDimension) != shape.end();
}

// Whether `shape` is one `declared` (open where kFlexibleDimension) allows.
bool shapeFitsDeclared(const Shape& shape, const Shape& declared) {
    if (shape.size() != declared.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (declared[k] != kFlexibleDimension && declared[k] != shape[k]) return false;
    return true;
}

std::size_t inputIndex(const Function& function, const std::string& name) {
    return std::size_t(std::find_if(function.inputs.begin(), function.inputs.end(),
                                    [&](const NamedType& parameter) { return parameter.name == name; }) -
                       function.inputs.begin());
}

ValueType withShape(ValueType type, Shape shape) {
    type.shape = std::move(shape);
    return type;
}

ValueType withOpenShape(ValueType type) {
    std::fill(type.shape.begin(), type.shape.end(), kFlexibleDimension);
    return type;
}

bool hasFoldedSteps(const ArgumentMap& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), [](const auto& argument) {
        return argument.first == kFoldedScale || argument.first == kFoldedAddend || argument.first == kFoldedMask ||
               argument.first == kFoldedTransposeX || argument.first == kFoldedTransposeY ||
               argument.first == kFoldedResultTranspose || argument.first == kFoldedGate ||
               argument.first.starts_with(kFoldedTermPrefix) ||
               argument.first.starts_with(kFoldedNormPrefix) || argument.first.starts_with(kFoldedRowNormPrefix) ||
               argument.first.starts_with(kFoldedDepthwisePrefix);
    });
}

// The shapes of a product with steps folded in (ProductFolding.cpp's foldIntoProducts), step by
// step: the product's rule; its sum's addend and its mask, which keep the product's shape (a
// batch_norm's and an activation's results have their input's); then the depthwise
// convolution's rule over that result. The result between two folded steps is no value of the
// program: it stands here as a value of its own, whose batch and channels (all a convolution's
// rule reads of its variation) do not move with the length.
// `shape` transposed by the axis order in slot `order`; nothing when that is unknown or does not
// fit the shape.
std::optional<Shape> transposedShape(const Shape& shape, std::size_t order, const std::vector<LengthValue>& values) {
    const ArgumentMap arguments{{"perm", {{order}, false}}};
    const auto axes = LengthArguments(arguments, values).integers("perm");
    if (!axes || axes->size() != shape.size()) return std::nullopt;
    Shape transposed;
    for (const std::int64_t axis : *axes) {
        const std::int64_t k = axis < 0 ? axis + std::int64_t(shape.size()) : axis;
        if (k < 0 || k >= std::int64_t(shape.size())) return std::nullopt;
        transposed.push_back(shape[std::size_t(k)]);
    }
    return transposed;
}

// Values an analysis of one step adds for the results between its folded steps, dropped again
// when it is done.
class ScratchValues {
public:
    explicit ScratchValues(std::vector<LengthValue>& values) : values_(values), first_(values.size()) {}
    ~ScratchValues() { values_.resize(first_); }
    ScratchValues(const ScratchValues&) = delete;
    ScratchValues& operator=(const ScratchValues&) = delete;
    // Adds `value`; returns its slot.
    std::size_t add(LengthValue value) {
        values_.push_back(std::move(value));
        return values_.size() - 1;
    }

private:
    std::vector<LengthValue>& values_;
    std::size_t first_;
};

std::optional<std::vector<Shape>> foldedProductShapes(const std::string& type, ArgumentMap arguments,
                                                      std::vector<LengthValue>& values, const std::vector<Shape>& declared) {
    const auto take = [&](const char* name) -> std::optional<std::size_t> {
        const auto found = arguments.find(name);
        if (found == arguments.end()) return std::nullopt;
        const std::size_t slot = found->second.slots.at(0);
        arguments.erase(found);
        return slot;
    };
    const auto addend = take(kFoldedAddend), mask = take(kFoldedMask);
    take(kFoldedScale);
    // A gate folded in halves the convolution's channels (nothing else is folded in with it).
    if (take(kFoldedGate)) {
        auto shapes = foldedProductShapes(type, arguments, values, declared);
        if (!shapes || shapes->size() != 1 || shapes->front().size() < 2 || shapes->front()[1] % 2 != 0) return std::nullopt;
        shapes->front()[1] /= 2;
        return shapes;
    }
    // A matmul's operands read transposed stand as the transposes' results, values of their own;
    // its result is transposed after its rule.
    ScratchValues scratch(values);
    const auto resultOrder = take(kFoldedResultTranspose);
    for (const auto& [operand, folding] : {std::pair{"x", kFoldedTransposeX}, std::pair{"y", kFoldedTransposeY}}) {
        const auto order = take(folding);
        const auto found = arguments.find(operand);
        if (!order) continue;
        if (found == arguments.end() || found->second.slots.size() != 1) return std::nullopt;
        LengthValue transposed = values[found->second.slots[0]];
        const auto shape = transposedShape(transposed.shape, *order, values);
        const auto declaredShape = transposedShape(transposed.declaredShape, *order, values);
        if (!shape || !declaredShape) return std::nullopt;
        transposed.shape = *shape, transposed.declaredShape = *declaredShape, transposed.contents = Tensor();
        found->second = {{scratch.add(std::move(transposed))}, false};
    }
    if (resultOrder) {
        auto shapes = lengthGenericShapes(type, LengthArguments(arguments, values), declared);
        if (!shapes || shapes->size() != 1) return std::nullopt;
        const auto shape = transposedShape(shapes->front(), *resultOrder, values);
        if (!shape) return std::nullopt;
        return std::vector<Shape>{*shape};
    }
    ArgumentMap depthwise;
    std::vector<std::size_t> terms;  // a softmax's folded steps' other operands
    std::vector<std::size_t> shiftedTerms;  // position scores read through the relative shift
    for (auto it = arguments.begin(); it != arguments.end();) {
        if (it->first.starts_with(kFoldedTermPrefix)) {
            // The shapes the shift's steps would have made are checked by the softmax as it runs.
            if (it->first.ends_with(kFoldedShiftedSuffix)) shiftedTerms.push_back(it->second.slots.at(0));
            else if (!it->first.ends_with(kFoldedShiftShapesSuffix)) terms.push_back(it->second.slots.at(0));
            it = arguments.erase(it);
        } else if (it->first.starts_with(kFoldedDepthwisePrefix)) {
            depthwise[it->first.substr(std::string_view(kFoldedDepthwisePrefix).size())] = it->second;
            it = arguments.erase(it);
        } else if (it->first.starts_with(kFoldedNormPrefix) || it->first.starts_with(kFoldedRowNormPrefix)) {
            it = arguments.erase(it);
        } else {
            ++it;
        }
    }
    auto shapes = lengthGenericShapes(type, LengthArguments(arguments, values), declared);
    if (!shapes || (!addend && !mask && depthwise.empty() && terms.empty() && shiftedTerms.empty())) return shapes;
    if (shapes->size() != 1) return std::nullopt;
    if (addend && values[*addend].shape != shapes->front()) return std::nullopt;
    const auto over = [&](ArgumentMap next, const char* operand, const std::string& nextType) {
        LengthValue result;
        result.shape = result.declaredShape = shapes->front();
        result.varies = true;
        values.push_back(std::move(result));
        next[operand] = {{values.size() - 1}, false};
        auto nextShapes = lengthGenericShapes(nextType, LengthArguments(next, values), declared);
        values.pop_back();
        return nextShapes;
    };
    if (mask) {
        const auto masked = over({{"y", {{*mask}, false}}}, "x", "mul");
        if (!masked || *masked != *shapes) return std::nullopt;
    }
    // Each folded step keeps the shape it is given (the softmax's, a softmax's own rule).
    for (const std::size_t term : terms) {
        const auto combined = over({{"y", {{term}, false}}}, "x", "add");
        if (!combined || *combined != *shapes) return std::nullopt;
    }
    // Shifted position scores have the rows' shape but 2T − 1 places a row, T the rows' own.
    for (const std::size_t term : shiftedTerms) {
        Shape scores = shapes->front();
        if (scores.size() < 2 || scores.back() != scores[scores.size() - 2]) return std::nullopt;
        scores.back() = 2 * scores.back() - 1;
        if (values[term].shape != scores) return std::nullopt;
    }
    if (!depthwise.empty()) shapes = over(std::move(depthwise), "x", "conv");
    return shapes;
}

}  // namespace

std::optional<CompiledFunction::StepTypes> CompiledFunction::typesAtLength(std::size_t input, std::size_t axis,
                                                                           std::int64_t length,
                                                                           const std::vector<Shape>* base,
                                                                           std::vector<Shape>* baseOut) const {
    std::vector<LengthValue> values(constants_.size());
    std::vector<Value> worked = constants_;  // the small values' elements, for their kernels
    for (std::size_t slot = 0; slot < constants_.size(); ++slot) {
        const Value& constant = constants_[slot];
        values[slot].text = constant.text;
        if (constant.tensor.empty()) continue;
        values[slot].shape = values[slot].declaredShape = constant.tensor.shape();
        if (constant.tensor.count() <= kLargestWorkedOut) values[slot].contents = constant.tensor;
    }
    for (std::size_t k = 0; k < function_.inputs.size(); ++k) {
        const auto& parameter = function_.inputs[k];
        if (parameter.type.kind != ValueType::Kind::tensor) continue;
        LengthValue& value = values[slotByName_.at(parameter.name)];
        value.shape = value.declaredShape = parameter.type.shape;
        if (k != input) continue;
        value.shape[axis] = length;
        value.varies = true;
    }
    if (baseOut) *baseOut = std::vector<Shape>(constants_.size());
    StepTypes types;
    types.reserve(steps_.size());
    for (const Step& step : steps_) {
        std::vector<Shape> declared;
        bool open = false;
        for (const auto& type : step.outputTypes) {
            declared.push_back(type.shape);
            open = open || hasOpenDimension(type.shape);
        }
        // A large result is worked out by its shape alone, never computed here.
        bool varies = false, allKnown = true;
        for (const auto& shape : declared)
            if (!hasOpenDimension(shape) && elementCount(shape) > kLargestWorkedOut) allKnown = false;
        for (const auto& [name, argument] : step.arguments)
            for (auto slot : argument.slots) {
                varies = varies || values[slot].varies;
                allKnown = allKnown && (!values[slot].contents.empty() || values[slot].text);
            }
        std::vector<Tensor> results;
        std::optional<std::vector<Shape>> shapes;
        if (!varies && !open) {
            shapes = declared;
        } else if (step.site.type == "shape" || step.site.type == kConvolutionShape) {
            const auto& x = step.arguments.find("x");
            if (x == step.arguments.end() || x->second.slots.size() != 1) return std::nullopt;
            Shape of = values[x->second.slots[0]].shape;
            if (step.site.type == kConvolutionShape) {
                const auto convolved = lengthGenericShapes("conv", LengthArguments(step.arguments, values), declared);
                if (!convolved || convolved->size() != 1) return std::nullopt;
                of = convolved->front();
            }
            Tensor elements = Tensor::zeros(DType::int32, {std::int64_t(of.size())});
            for (std::size_t k = 0; k < of.size(); ++k) elements.mutableInts()[k] = std::int32_t(of[k]);
            results.push_back(elements.converted(step.outputDTypes.at(0)));
            shapes = std::vector<Shape>{results[0].shape()};
        } else if (allKnown && !step.followedBy && !hasFoldedSteps(step.arguments)) {
            std::vector<ValueType> openTypes;
            for (const auto& type : step.outputTypes) openTypes.push_back(withOpenShape(type));
            try {
                results = runStep(step, worked, nullptr, Stage::load, {}, &openTypes);
            } catch (const std::exception&) {
                return std::nullopt;
            }
            shapes.emplace();
            for (const auto& result : results) shapes->push_back(result.shape());
        } else {
            shapes = foldedProductShapes(step.site.type, step.arguments, values, declared);
        }
        if (!shapes || shapes->size() != step.outputSlots.size()) return std::nullopt;
        std::vector<ValueType> stepTypes;
        for (std::size_t k = 0; k < shapes->size(); ++k) {
            const Shape& shape = (*shapes)[k];
            const std::size_t slot = step.outputSlots[k];
            if (shape.size() != declared[k].size()) return std::nullopt;
            LengthValue& value = values[slot];
            value.shape = shape;
            if (base) {
                value.declaredShape = (*base)[slot];
            } else {
                // At the declared length the rules must give what the program says.
                if (!shapeFitsDeclared(shape, declared[k])) return std::nullopt;
                value.declaredShape = (*baseOut)[slot] = shape;
            }
            value.varies = varies;
            if (k < results.size() && results[k].count() <= kLargestWorkedOut) {
                value.contents = results[k];
                worked[slot].tensor = results[k];
            }
            stepTypes.push_back(withShape(step.outputTypes[k], shape));
        }
        types.push_back(std::move(stepTypes));
    }
    return types;
}

void CompiledFunction::findLengthAxis() {
    // Only a program whose inputs take one shape each: one that declares more says itself what
    // it takes.
    if (!function_.flexibleShapes.defaults.empty() || !function_.flexibleShapes.ranges.empty() ||
        !function_.flexibleShapes.enumerated.empty())
        return;
    for (const auto& parameter : function_.inputs)
        if (parameter.type.kind == ValueType::Kind::tensor && hasOpenDimension(parameter.type.shape)) return;
    std::optional<LengthAxis> found;
    std::vector<Shape> foundBase;
    for (std::size_t k = 0; k < function_.inputs.size(); ++k) {
        const auto& parameter = function_.inputs[k];
        if (parameter.type.kind != ValueType::Kind::tensor) continue;
        for (std::size_t axis = 0; axis < parameter.type.shape.size(); ++axis) {
            const std::int64_t declared = parameter.type.shape[axis];
            std::vector<Shape> base;
            if (declared < 2 || !typesAtLength(k, axis, declared, nullptr, &base)) continue;
            auto shortest = typesAtLength(k, axis, declared - 1, &base);
            if (!shortest) continue;
            // The shortest length, found by halving (a dozen lengths, not every one: a real-size
            // encoder's analysis takes milliseconds a length): the rules fail below some length (a
            // convolution's window, a reflected padding). A length inside the range at which an
            // operation still does not fit (a size that must divide, after a subsampling) is
            // refused when a prediction asks for it, as any shape the program does not take.
            std::int64_t length = declared - 1;
            for (std::int64_t low = 1; low < length;) {
                const std::int64_t middle = low + (length - low) / 2;
                if (auto shorter = typesAtLength(k, axis, middle, &base)) {
                    shortest = std::move(shorter);
                    length = middle;
                } else {
                    low = middle + 1;
                }
            }
            // An input that changes none of the results (one no operation reads) gains nothing;
            // one a step as coarse as a subsampling reads may change them only some lengths down,
            // so the results are compared at the shortest length.
            bool outputsMove = false;
            for (std::size_t step = 0; step < steps_.size(); ++step)
                for (std::size_t out = 0; out < steps_[step].outputSlots.size(); ++out)
                    for (const auto& name : function_.outputs)
                        if (slotByName_.at(name) == steps_[step].outputSlots[out] &&
                            (*shortest)[step][out].shape != base[steps_[step].outputSlots[out]])
                            outputsMove = true;
            if (!outputsMove) continue;
            if (found) return;  // two axes would each be free only while the other stays
            found = LengthAxis{parameter.name, axis, length, declared};
            foundBase = std::move(base);
        }
    }
    if (!found) return;
    lengthAxis_ = found;
    lengthBaseShapes_ = std::move(foundBase);
}

std::shared_ptr<const CompiledFunction::StepTypes> CompiledFunction::stepTypesAt(std::int64_t length) const {
    // A recognizer asks for a length per window: a handful of lengths in practice, bounded here.
    constexpr std::size_t kLengthsKept = 64;
    std::lock_guard lock(lengthTypesMutex_);
    if (auto found = lengthTypes_.find(length); found != lengthTypes_.end()) return found->second;
    auto types = typesAtLength(inputIndex(function_, lengthAxis_->input), lengthAxis_->axis, length, &lengthBaseShapes_);
    if (!types) return nullptr;
    if (lengthTypes_.size() >= kLengthsKept) lengthTypes_.erase(lengthTypes_.begin());
    return lengthTypes_.emplace(length, std::make_shared<const StepTypes>(std::move(*types))).first->second;
}

}  // namespace coreml::mlprogram

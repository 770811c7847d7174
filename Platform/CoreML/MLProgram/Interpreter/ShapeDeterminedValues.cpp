// The steps whose values follow from the program's constants and its inputs' shapes alone, kept
// for the predictions at a length (CompiledFunction::findShapeDeterminedSteps).
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"

#include <algorithm>

namespace coreml::mlprogram {

void CompiledFunction::findShapeDeterminedSteps() {
    shapeDetermined_.assign(steps_.size(), false);
    // Only where every input has one shape at each length: a program that declares more takes
    // shapes its length does not name.
    if (!function_.flexibleShapes.defaults.empty() || !function_.flexibleShapes.ranges.empty() ||
        !function_.flexibleShapes.enumerated.empty())
        return;
    const auto open = [](const Shape& shape) { return std::find(shape.begin(), shape.end(), kFlexibleDimension) != shape.end(); };
    for (const auto& parameter : function_.inputs)
        if (parameter.type.kind == ValueType::Kind::tensor && open(parameter.type.shape)) return;
    std::vector<bool> determined(constants_.size(), false);
    for (std::size_t slot = 0; slot < constants_.size(); ++slot) determined[slot] = isKnownValue(constants_[slot]);
    std::vector<bool> returned(constants_.size(), false);
    for (const auto& output : function_.outputs) returned[slotByName_.at(output)] = true;
    std::map<std::size_t, Shape> declaredShapes;
    for (const auto& [name, slot] : slotByName_) declaredShapes[slot] = typeByName_.at(name).shape;
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const Step& step = steps_[k];
        bool follows = !step.arguments.empty() && !step.site.type.starts_with("random");
        if (step.site.type == "shape") {
            // A value's shape, which every step declares whole at the declared length and the
            // length's own rules give at any other (LengthAxis.cpp).
            const auto x = singleSlot(step, "x");
            const auto declared = x ? declaredShapes.find(*x) : declaredShapes.end();
            follows = follows && step.arguments.size() == 1 && declared != declaredShapes.end() && !open(declared->second);
        } else {
            for (const auto& [name, argument] : step.arguments)
                for (const auto slot : argument.slots) follows = follows && determined[slot];
        }
        for (const auto slot : step.outputSlots) follows = follows && !returned[slot];
        if (!follows) continue;
        shapeDetermined_[k] = true;
        for (const auto slot : step.outputSlots) determined[slot] = true;
    }
}

std::shared_ptr<CompiledFunction::ShapeDeterminedValues> CompiledFunction::shapeDeterminedValuesAt(std::int64_t length) const {
    // Few lengths at once in practice (a recognizer's whole window and its last one).
    constexpr std::size_t kLengthsKept = 4;
    std::lock_guard lock(shapeDeterminedMutex_);
    if (auto found = shapeDeterminedValues_.find(length); found != shapeDeterminedValues_.end()) return found->second;
    if (shapeDeterminedValues_.size() >= kLengthsKept) shapeDeterminedValues_.erase(shapeDeterminedValues_.begin());
    return shapeDeterminedValues_.emplace(length, std::make_shared<ShapeDeterminedValues>()).first->second;
}

std::optional<std::vector<Tensor>> CompiledFunction::ShapeDeterminedValues::resultsOf(std::size_t step) const {
    std::lock_guard lock(mutex);
    const auto found = results.find(step);
    if (found == results.end()) return std::nullopt;
    return found->second;
}

void CompiledFunction::ShapeDeterminedValues::keep(std::size_t step, const std::vector<Tensor>& made) {
    // Large values are made again each time rather than held beside the program's own (a position
    // table's window for the length, as large as a layer's activations).
    constexpr std::size_t kLargestKept = std::size_t(1) << 16;
    for (const Tensor& tensor : made)
        if (tensor.count() > kLargestKept) return;
    std::lock_guard lock(mutex);
    results.emplace(step, made);
}

}  // namespace coreml::mlprogram

/*
 * Checks a prediction's inputs against the model's description, runs the backend, then moves the
 * results into the caller's output backings where they fit. Both prediction overloads end in run:
 * one first refuses a model that declares states, the other runs under the state's lock.
 * asyncPrediction wraps the stateless form between two cancellation checks. These methods are
 * const and leave the model's own members alone, so concurrent calls meet in the backend, the log
 * sink and the arrays their callers pass in.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/SystemLog.hpp"

#include <algorithm>
#include <cstring>

namespace coreml {
namespace {

MLModelError featureError(const std::string& text) {
    return MLModelError(MLModelError::Code::featureType, text);
}

void checkInput(const std::string& name, const MLMultiArray& array, const MLMultiArrayConstraint& constraint) {
    if (!constraint.allows(array.shape())) {
        // An unspecified constraint has no list or range to print, so the message names the one
        // expected shape; the other kinds print what they allow, such as "[1, 2...4]".
        if (constraint.shapeConstraint.type == MLMultiArrayShapeConstraintType::unspecified)
            throw featureError("Input " + name + " has shape " + shapeText(array.shape()) + ", the model expects " +
                               shapeText(constraint.shape) + ".");
        throw featureError("Input " + name + " has shape " + shapeText(array.shape()) +
                           ", which the model does not allow: it takes " +
                           constraint.shapeConstraint.allowedShapesText(constraint.shape) + ".");
    }
    // Shape is tested first, so an array wrong in both shape and type is reported for its shape.
    if (array.dataType() != constraint.dataType)
        throw featureError("Input " + name + " has data type " + std::to_string(rawValue(array.dataType())) +
                           ", the model expects " + std::to_string(rawValue(constraint.dataType)) + ".");
}

// Walks the description rather than the provider, so extra features the caller supplies pass
// unnoticed. The first mismatch throws.
void checkInputs(const MLModelDescription& description, const MLFeatureProvider& input) {
    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        auto value = input.featureValue(name);
        if (!value) {
            if (feature.isOptional) continue;
            throw featureError("Feature " + name + " is required but not specified.");
        }
        // The type must agree before the array is dereferenced below, since a value of another
        // type need not hold an array.
        if (value->type() != feature.type)
            throw featureError("Feature " + name + " has the wrong type.");
        if (feature.multiArrayConstraint) checkInput(name, *value->multiArrayValue(), *feature.multiArrayConstraint);
    }
}

// Copies every element of `source` into `target` (same element count and data type) in
// row-major order, whatever the shapes and strides of either; overlapping storage is safe for
// dense layouts.
void copyInto(MLMultiArray& target, const MLMultiArray& source) {
    const std::size_t width = byteWidth(source.dataType());
    auto* to = static_cast<unsigned char*>(target.dataPointer());
    const auto* from = static_cast<const unsigned char*>(source.dataPointer());
    // With no gaps on either side, row-major order is also memory order, so one block move does.
    // It is memmove because the two arrays may share storage.
    if (target.isDense() && source.isDense()) {
        std::memmove(to, from, source.count() * width);
        return;
    }
    // Turns the row-major index into each array's own offset. With shape [2, 2] and strides [4,
    // 1], elements 0, 1, 2, 3 sit at offsets 0, 1, 4, 5.
    for (std::size_t i = 0; i < source.count(); ++i)
        std::memmove(to + target.storageOffset(i) * width, from + source.storageOffset(i) * width,
                     width);
}

// Fetches the sink once, so the level test and the write go to the same one.
void log(foundation::SystemLogType level, const std::string& message) {
    auto sink = foundation::SystemLog::sink();
    if (sink->isEnabled("Platform", "CoreML", level)) sink->write("Platform", "CoreML", level, message);
}

std::string arrayText(const MLMultiArray& array) {
    return shapeText(array.shape()) + " " + dataTypeName(array.dataType());
}

// A backing holds an output when it has the output's element type and element count, whatever
// its shape (a [1, 1, 1] buffer for an output of shape [1]); the elements go in row-major order.
bool fitsOutput(const MLMultiArray& backing, const MLMultiArray& produced) {
    return backing.dataType() == produced.dataType() && backing.count() == produced.count();
}

}  // namespace

MLModel::MLModel(std::shared_ptr<MLModelBackend> backend, MLModelConfiguration configuration,
                 std::string name)
    : backend_(std::move(backend)), configuration_(std::move(configuration)),
      name_(std::move(name)) {
    // Reads the members, not the parameters, which have been moved from by now.
    log(foundation::SystemLogType::info, "Loaded " + name_ + " for compute units " + computeUnitsName(configuration_.computeUnits) +
        "; it runs on the CPU.");
}

std::shared_ptr<MLModel> MLModel::make(std::shared_ptr<MLModelBackend> backend,
                                       const MLModelConfiguration& configuration,
                                       std::string name) {
    // modelDescription and run dereference the backend without a test, so null has to stop here.
    if (!backend) throw MLModelError(MLModelError::Code::generic, "A model needs a backend.");
    return std::shared_ptr<MLModel>(
        new MLModel(std::move(backend), configuration, std::move(name)));
}

std::shared_ptr<MLFeatureProvider> MLModel::prediction(const MLFeatureProvider& input,
                                                       const MLPredictionOptions& options) const {
    // run gets a null state from here, so a model that declares states is turned away before its
    // backend could look for one.
    if (!modelDescription().stateDescriptionsByName.empty())
        throw featureError("The model " + name_ + " is stateful: predict with a state.");
    return run(input, nullptr, options);
}

std::shared_ptr<MLFeatureProvider> MLModel::prediction(const MLFeatureProvider& input,
                                                       MLState& state,
                                                       const MLPredictionOptions& options) const {
    // Held until run returns, so the backend's work and the copying into backings both happen
    // under it.
    auto lock = state.lockForPrediction();
    return run(input, &state, options);
}

std::shared_ptr<MLFeatureProvider> MLModel::asyncPrediction(
    const MLFeatureProvider& input, const MLPredictionOptions& options) const {
    foundation::checkCancellation();
    auto result = prediction(input, options);
    // A cancellation during the run does not interrupt it here; it is noticed afterwards. Output
    // backings may already have been written by then, although the result is dropped.
    foundation::checkCancellation();
    return result;
}

std::shared_ptr<MLState> MLModel::makeState() const {
    const auto& states = modelDescription().stateDescriptionsByName;
    if (states.empty())
        throw MLModelError(MLModelError::Code::featureType,
                           "The model " + name_ + " has no state.");
    std::map<std::string, std::shared_ptr<MLMultiArray>> buffers;
    for (const auto& [name, feature] : states) {
        if (!feature.multiArrayConstraint)
            throw MLModelError(MLModelError::Code::featureType, "State " + name + " has no shape.");
        // Uses the constraint's own shape, and new buffers on each call, so two states of one
        // model do not share their contents.
        buffers[name] = MLMultiArray::make(feature.multiArrayConstraint->shape,
                                           feature.multiArrayConstraint->dataType);
    }
    return std::make_shared<MLState>(std::move(buffers));
}

std::shared_ptr<MLFeatureProvider> MLModel::run(const MLFeatureProvider& input, MLState* state,
                                                const MLPredictionOptions& options) const {
    const auto& description = modelDescription();
    checkInputs(description, input);
    // The backend sees the options too, so an output it returns may already be the caller's
    // backing.
    auto outputs = backend_->predictWithBackings(input, state, options);
    // Fails on a declared output that is missing or holds no array. The backing loop relies on
    // this when it dereferences the array it finds.
    for (const auto& [name, feature] : description.outputDescriptionsByName) {
        auto produced = outputs.find(name);
        if (produced == outputs.end() || !produced->second.multiArrayValue())
            throw MLModelError(MLModelError::Code::customModel,
                               "The model " + name_ + " produced no output " + name + ".");
    }
    // Every output exists before any backing is written, so a backing that is also an input
    // cannot change what the model computed. A backing the output does not fit is left alone:
    // the output keeps the array the model made.
    for (const auto& [name, backing] : options.outputBackings) {
        auto found = outputs.find(name);
        // An output the description does not declare was not checked above, so its backing is
        // skipped even when the backend returned such an output.
        if (found == outputs.end() || !description.outputDescriptionsByName.contains(name)) {
            log(foundation::SystemLogType::debug, "The model " + name_ + " has no output " + name +
                                                      "; its output backing is not used.");
            continue;
        }
        const auto produced = found->second.multiArrayValue();
        if (!backing || !fitsOutput(*backing, *produced)) {
            log(foundation::SystemLogType::debug,
                "The output backing of " + name + " (" + (backing ? arrayText(*backing) : "no array") +
                    ") does not fit the output " + arrayText(*produced) + " of " + name_ +
                    "; the output is a fresh array.");
            continue;
        }
        // When the backend returned the backing itself, the values are already in place. Otherwise
        // they are copied, and the result is pointed at the caller's array instead of the fresh
        // one.
        if (produced != backing) copyInto(*backing, *produced);
        found->second = MLFeatureValue(backing);
    }
    return std::make_shared<MLDictionaryFeatureProvider>(std::move(outputs));
}

}  // namespace coreml

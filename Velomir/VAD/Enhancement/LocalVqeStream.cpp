/*
 * Enhances audio of any block size with a model that takes fixed chunks and hands its memory back
 * as tensors. Input collects in two pending buffers of equal length; whole chunks go through the
 * model, whose out_* tensors become the in_* tensors of the next chunk. The model's output lags
 * its input, so the first samples are dropped and finishing pushes zeros through to bring out the
 * tail. Public operations run one at a time under a gate, and one that fails midway puts the
 * stream back to its starting state.
 */
#include "Velomir/VAD/Enhancement/LocalVqeStream.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"

#include <algorithm>
#include <functional>
#include <numeric>

namespace velomir {
namespace {

using coreml::MLFeatureDescription;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Null both when the input is absent and when it is not a multi-array, so callers need one check.
const MLFeatureDescription* multiArrayInput(const coreml::MLModelDescription& description,
                                            const std::string& name) {
    auto found = description.inputDescriptionsByName.find(name);
    if (found == description.inputDescriptionsByName.end() ||
        !found->second.multiArrayConstraint)
        return nullptr;
    return &found->second;
}

// {1, 256} gives 256; an empty shape gives 1.
std::int64_t elementCount(const coreml::MLShape& shape) {
    return std::accumulate(shape.begin(), shape.end(), std::int64_t{1}, std::multiplies<>());
}

void copyInto(MLMultiArray& array, const float* samples, std::int64_t count) {
    float* out = array.data<float>();
    std::copy(samples, samples + count, out);
}

}  // namespace

LocalVqeStream::LocalVqeStream(std::shared_ptr<coreml::MLModel> model, std::int64_t samplesPerCall)
    : model_(std::move(model)), samplesPerCall_(samplesPerCall) {
    const auto& description = model_->modelDescription();
    const auto* mic = multiArrayInput(description, "mic");
    const auto* ref = multiArrayInput(description, "ref");
    if (!mic || !ref) throw LocalVqeError::modelLoadingFailed("model lacks 'mic'/'ref' inputs");
    const auto& micShape = mic->multiArrayConstraint->shape;
    const std::int64_t perCall = elementCount(micShape);
    // runChunk() copies samplesPerCall_ floats into each input array, so an array of another size
    // would be overrun or left partly stale. The shapes of mic and ref must match as well, not
    // just their counts.
    if (perCall != samplesPerCall_ || ref->multiArrayConstraint->shape != micShape)
        throw LocalVqeError::modelLoadingFailed("model consumes " + std::to_string(perCall) +
                                                " samples per call, expected " +
                                                std::to_string(samplesPerCall_));
    micInput_ = MLMultiArray::make(micShape, MLMultiArrayDataType::float32);
    refInput_ = MLMultiArray::make(ref->multiArrayConstraint->shape, MLMultiArrayDataType::float32);

    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        if (!name.starts_with("in_") || !feature.multiArrayConstraint) continue;
        // "in_delay" becomes "delay" and needs an "out_delay" output, or there would be nothing to
        // feed to the next chunk.
        const std::string state = name.substr(3);
        if (!description.outputDescriptionsByName.contains("out_" + state))
            throw LocalVqeError::modelLoadingFailed("state '" + state + "' has no matching output");
        stateNames_.push_back(state);
        stateShapes_[state] = feature.multiArrayConstraint->shape;
    }
    if (stateNames_.empty())
        throw LocalVqeError::modelLoadingFailed("model exposes no in_*/out_* state tensors");
    std::sort(stateNames_.begin(), stateNames_.end());
    states_ = makeZeroStates();
}

std::map<std::string, std::shared_ptr<MLMultiArray>> LocalVqeStream::makeZeroStates() const {
    std::map<std::string, std::shared_ptr<MLMultiArray>> zeros;
    for (const auto& name : stateNames_)
        zeros[name] = MLMultiArray::make(stateShapes_.at(name), MLMultiArrayDataType::float32);
    return zeros;
}

// Runs one public operation under the gate; a failure while it runs resets the stream.
template <typename Operation> auto LocalVqeStream::gated(Operation&& operation) {
    // Taken before any member is touched, because pending samples, states and input arrays are
    // shared by all operations.
    OperationGateHold hold(gate_);
    foundation::checkCancellation();  // taken right after a cancellation: leave things as they were
    try {
        return operation();
    } catch (...) {
        // Samples may be half consumed and states partly replaced by now, so the stream could not
        // go on correctly. Input accepted earlier but not yet returned is lost.
        resetState();
        throw;
    }
}

std::vector<float> LocalVqeStream::process(std::span<const float> microphone,
                                           std::span<const float> reference) {
    // Checked ahead of the gate, so a mismatch leaves the stream and its pending samples as they
    // were.
    if (microphone.size() != reference.size())
        throw LocalVqeError::lengthMismatch(static_cast<std::int64_t>(microphone.size()),
                                            static_cast<std::int64_t>(reference.size()));
    return gated([&] { return appendAndRun(microphone, reference); });
}

std::vector<float> LocalVqeStream::finish() {
    return gated([&] { return flushPending(); });
}

void LocalVqeStream::reset() {
    gated([&] { resetState(); });
}

void LocalVqeStream::resetState() {
    // An empty map stands for a fresh start: runChunk() makes the zero tensors when the next chunk
    // arrives.
    states_.clear();
    pendingMic_.clear();
    pendingRef_.clear();
    samplesIn_ = 0;
    samplesOut_ = 0;
    leadingSamplesToDrop_ = modelDelaySamples;
}

std::vector<float> LocalVqeStream::appendAndRun(std::span<const float> microphone,
                                                std::span<const float> reference) {
    pendingMic_.insert(pendingMic_.end(), microphone.begin(), microphone.end());
    pendingRef_.insert(pendingRef_.end(), reference.begin(), reference.end());
    samplesIn_ += static_cast<std::int64_t>(microphone.size());
    return dropLeadingSamples(runPendingChunks());
}

// Every whole chunk of the pending samples; the shorter rest waits for the next call.
std::vector<float> LocalVqeStream::runPendingChunks() {
    std::vector<float> out;
    const auto chunk = static_cast<std::size_t>(samplesPerCall_);
    std::size_t offset = 0;
    for (; offset + chunk <= pendingMic_.size(); offset += chunk) {
        const auto enhanced = runChunk(pendingMic_.data() + offset, pendingRef_.data() + offset);
        out.insert(out.end(), enhanced.begin(), enhanced.end());
    }
    // Erased once after the loop, which avoids shifting the buffer for each chunk. If a chunk
    // throws, this is skipped and gated() clears both buffers instead.
    pendingMic_.erase(pendingMic_.begin(), pendingMic_.begin() + offset);
    pendingRef_.erase(pendingRef_.begin(), pendingRef_.begin() + offset);
    return out;
}

std::vector<float> LocalVqeStream::flushPending() {
    // Samples taken in but not yet given back; it covers both the pending rest and the part held
    // back by the model's delay.
    const std::int64_t owed = samplesIn_ - samplesOut_;
    if (owed < 1) {
        resetState();
        return {};
    }
    const auto pending = static_cast<std::int64_t>(pendingMic_.size());
    // Rounds up to whole chunks that hold the pending samples plus the delay. With 904 pending, a
    // delay of 256 and 4096 per call, 5255 / 4096 is 1, so the target is 4096.
    const std::int64_t target =
        (pending + modelDelaySamples + samplesPerCall_ - 1) / samplesPerCall_ * samplesPerCall_;
    pendingMic_.resize(static_cast<std::size_t>(target), 0.0f);
    pendingRef_.resize(static_cast<std::size_t>(target), 0.0f);
    std::vector<float> out = dropLeadingSamples(runPendingChunks());
    // Cuts off what the zero padding produced. After 5000 samples in and 3840 out, 1160 of the
    // 4096 new ones are kept, so the total equals the input.
    out.resize(static_cast<std::size_t>(std::min<std::int64_t>(owed, std::ssize(out))));
    resetState();
    return out;
}

std::vector<float> LocalVqeStream::dropLeadingSamples(std::vector<float> output) {
    if (leadingSamplesToDrop_ > 0) {
        // The drop can span several calls. With a delay of 256, a first output of 4096 samples
        // loses 256 and one of 256 is dropped whole, while an empty output leaves the count for
        // later.
        const auto dropped = std::min<std::int64_t>(leadingSamplesToDrop_, std::ssize(output));
        output.erase(output.begin(), output.begin() + dropped);
        leadingSamplesToDrop_ -= dropped;
    }
    // Counted after the drop, since flushPending() compares this with the input count.
    samplesOut_ += std::ssize(output);
    return output;
}

std::vector<float> LocalVqeStream::runChunk(const float* microphone, const float* reference) {
    // Checked for every chunk, so a long recording can stop between predictions.
    foundation::checkCancellation();
    if (states_.empty()) states_ = makeZeroStates();
    copyInto(*micInput_, microphone, samplesPerCall_);
    copyInto(*refInput_, reference, samplesPerCall_);

    std::map<std::string, coreml::MLFeatureValue> features{
        {"mic", coreml::MLFeatureValue(micInput_)}, {"ref", coreml::MLFeatureValue(refInput_)}};
    for (const auto& name : stateNames_) features["in_" + name] = coreml::MLFeatureValue(states_.at(name));

    std::shared_ptr<coreml::MLFeatureProvider> result;
    try {
        result = model_->asyncPrediction(coreml::MLDictionaryFeatureProvider(std::move(features)));
    } catch (const std::exception& error) {
        // A prediction may fail because the task was cancelled; that is reported as cancellation,
        // not as a model failure, so callers can tell the two apart.
        if (foundation::CancellationToken::current().isCancelled() ||
            RetryPolicy::isCancellation(std::current_exception()))
            throw foundation::CancellationError();
        throw LocalVqeError::modelProcessingFailed(error.what());
    }
    foundation::checkCancellation();

    // A later name may be missing after earlier states were replaced; the reset in gated()
    // discards such a mix.
    for (const auto& name : stateNames_) {
        auto value = result->featureValue("out_" + name);
        if (!value || !value->multiArrayValue())
            throw LocalVqeError::modelProcessingFailed("missing state output '" + name + "'");
        states_[name] = value->multiArrayValue();  // the next chunk reads it as is
    }
    auto enhanced = result->featureValue("enhanced");
    if (!enhanced || !enhanced->multiArrayValue())
        throw LocalVqeError::modelProcessingFailed("missing 'enhanced' output");
    return leadingFloats(*enhanced->multiArrayValue(), static_cast<std::size_t>(samplesPerCall_));
}

}  // namespace velomir

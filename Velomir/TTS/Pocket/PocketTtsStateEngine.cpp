/*
 * Runs a stateful flow LM whose key and value caches live inside one model state, and tracks how
 * many positions of that state are filled. A voice enters through prefill or as a half-float
 * snapshot given to restore; generate then adds one position per step and returns a latent with
 * its end-of-speech logit. Both model functions receive the same state object, so the position
 * passed to them has to match what the buffers hold. Each public operation on the state holds the
 * mutex from start to end, and the private helpers expect it to be held already. The mutex is not
 * recursive, so code inside the class reads position_ directly and must not call position().
 */
#include "Velomir/TTS/Pocket/PocketTtsStateEngine.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace velomir {

namespace {

using PocketTtsSynthesizer::ArrayRef;
using PocketTtsSynthesizer::zeroArray;
constexpr std::int64_t rowWidth = PocketTtsConstants::modelDim;
constexpr std::int64_t window = PocketTtsConstants::maxPrefillTokens;
// 512 × 1024 = 524288 words for one layer's keys or values. reset and fp16Snapshot produce exactly
// this size, and writeBuffer refuses a buffer of any other size than the words it is given.
constexpr std::size_t bufferWords = PocketTtsConstants::kvCacheCapacity * rowWidth;
constexpr std::size_t latentWidth = PocketTtsConstants::latentDim;

std::string layerName(const char* kind, int layer) { return kind + std::to_string(layer); }

// [shape] holding the first values of `source` (fewer when it is shorter).
ArrayRef filled(const coreml::MLShape& shape, std::span<const float> source, std::size_t count) {
    auto array = zeroArray(shape);
    // The smaller of the two lengths keeps the copy inside source, and whatever is not copied
    // stays zero. count must not exceed the elements of shape, since nothing here checks that.
    std::copy_n(source.begin(), std::min(count, source.size()), array->data<float>());
    return array;
}

// Must run before a buffer's storage is accessed as 16-bit words; with a wider element type the
// offsets and the contents would both be misread.
void requireHalfFloats(const coreml::MLMultiArray& buffer, const std::string& name) {
    if (buffer.dataType() != coreml::MLMultiArrayDataType::float16)
        throw PocketTtsStateEngine::StateError::unsupportedStateLayout(name);
}

std::string describe(PocketTtsStateEngine::StateError::Case errorCase, const std::string& name, std::int64_t expected,
                     std::int64_t actual) {
    using Case = PocketTtsStateEngine::StateError::Case;
    // Only the size mismatch uses expected and actual; the other cases pass zeros for them. The
    // return after the switch covers a value outside the enumeration.
    switch (errorCase) {
    case Case::stateBufferMismatch:
        return "PocketTTS state buffer " + name + " holds " + std::to_string(actual) + " elements, expected " +
               std::to_string(expected);
    case Case::unsupportedStateLayout: return "PocketTTS state buffer " + name + " is not 16-bit float";
    case Case::missingOutput: return "PocketTTS stateful model returned no " + name;
    }
    return name;
}

}  // namespace

PocketTtsStateEngine::StateError::StateError(Case errorCase, const std::string& description, std::string name,
                                             std::int64_t expected, std::int64_t actual)
    : std::runtime_error(description), case_(errorCase), name_(std::move(name)), expected_(expected), actual_(actual) {}

PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::stateBufferMismatch(const std::string& name,
                                                                                     std::int64_t expected,
                                                                                     std::int64_t actual) {
    return {Case::stateBufferMismatch, describe(Case::stateBufferMismatch, name, expected, actual), name, expected,
            actual};
}
PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::unsupportedStateLayout(const std::string& name) {
    return {Case::unsupportedStateLayout, describe(Case::unsupportedStateLayout, name, 0, 0), name};
}
PocketTtsStateEngine::StateError PocketTtsStateEngine::StateError::missingOutput(const std::string& name) {
    return {Case::missingOutput, describe(Case::missingOutput, name, 0, 0), name};
}

// models_ is declared before mlState_ and so is initialised first. The state has to be made from
// the member, because the parameter has already been moved from. models.generate must not be null.
PocketTtsStateEngine::PocketTtsStateEngine(PocketTtsStateModels models, int layers)
    : models_(std::move(models)), mlState_(models_.generate->makeState()), layers_(layers) {}

PocketTtsStateEngine::~PocketTtsStateEngine() = default;

// Waits for a running prefill or generate to finish, so the value is never one from between two
// windows.
float PocketTtsStateEngine::position() {
    std::lock_guard lock(mutex_);
    return position_;
}

std::int64_t PocketTtsStateEngine::checkedPosition() const {
    // Positions come from models and snapshots; one that is no integer is refused before use.
    if (!std::isfinite(position_) || std::fabs(position_) >= 2147483648.0f)
        throw PocketTTSError::processingFailed("PocketTTS state position " + numberDescription(position_) +
                                               " is not a valid position");
    return static_cast<std::int64_t>(position_);
}

// The type and size checks come before the first write, so a buffer that is refused keeps its
// contents.
void PocketTtsStateEngine::writeBuffer(const std::string& name, std::span<const std::uint16_t> words) {
    mlState_->withMultiArray(name, [&](coreml::MLMultiArray& buffer) {
        requireHalfFloats(buffer, name);
        if (buffer.count() != words.size())
            throw StateError::stateBufferMismatch(name, static_cast<std::int64_t>(words.size()),
                                                  static_cast<std::int64_t>(buffer.count()));
        auto* storage = static_cast<std::uint16_t*>(buffer.dataPointer());
        // A dense buffer can be copied in one block. Otherwise rows may have padding between them,
        // and storageOffset turns the logical index i into the real place in storage.
        if (buffer.isDense()) {
            std::memcpy(storage, words.data(), words.size() * sizeof(std::uint16_t));
            return;
        }
        for (std::size_t i = 0; i < words.size(); ++i) storage[buffer.storageOffset(i)] = words[i];
    });
}

// Returns the words in logical order whatever the buffer's strides are, so the result can be
// compared with another snapshot or written back through writeBuffer.
std::vector<std::uint16_t> PocketTtsStateEngine::readBuffer(const std::string& name) {
    std::vector<std::uint16_t> words;
    mlState_->withMultiArray(name, [&](coreml::MLMultiArray& buffer) {
        requireHalfFloats(buffer, name);
        words.assign(buffer.count(), 0);
        const auto* storage = static_cast<const std::uint16_t*>(buffer.dataPointer());
        if (buffer.isDense()) {
            std::memcpy(words.data(), storage, words.size() * sizeof(std::uint16_t));
            return;
        }
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = storage[buffer.storageOffset(i)];
    });
    return words;
}

void PocketTtsStateEngine::restore(const Fp16Snapshot& snapshot) {
    std::lock_guard lock(mutex_);
    const auto needed = static_cast<std::size_t>(layers_);
    // Checked before the first write, so a snapshot with too few layers changes nothing. Layers
    // beyond layers_ are ignored.
    if (snapshot.kBuffers.size() < needed || snapshot.vBuffers.size() < needed)
        throw PocketTTSError::processingFailed("PocketTTS state snapshot holds fewer than " + std::to_string(layers_) +
                                               " layers");
    for (int i = 0; i < layers_; ++i) {
        writeBuffer(layerName("k_cache", i), snapshot.kBuffers[static_cast<std::size_t>(i)]);
        writeBuffer(layerName("v_cache", i), snapshot.vBuffers[static_cast<std::size_t>(i)]);
    }
    // Set last, once all buffers have been written, so an exception above leaves the old position
    // in place.
    position_ = snapshot.position;
}

void PocketTtsStateEngine::reset() {
    std::lock_guard lock(mutex_);
    const std::vector<std::uint16_t> zeros(bufferWords, 0);
    for (int i = 0; i < layers_; ++i) {
        writeBuffer(layerName("k_cache", i), zeros);
        writeBuffer(layerName("v_cache", i), zeros);
    }
    position_ = 0;
}

PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::snapshot() {
    // One lock covers all buffers and the position, so no step can run between them and the
    // snapshot is of a single moment.
    std::lock_guard lock(mutex_);
    Fp16Snapshot snapshot;
    for (int i = 0; i < layers_; ++i) {
        snapshot.kBuffers.push_back(readBuffer(layerName("k_cache", i)));
        snapshot.vBuffers.push_back(readBuffer(layerName("v_cache", i)));
    }
    snapshot.position = position_;
    return snapshot;
}

void PocketTtsStateEngine::prefill(std::span<const float> conditioning, std::int64_t count) {
    std::lock_guard lock(mutex_);
    // Comes before the capacity check, so a request for no rows succeeds even when the cache is
    // full.
    if (count < 1) return;
    // The whole count is checked at once, before any window runs. A request that does not fit
    // therefore leaves the state as it was.
    PocketTtsSynthesizer::checkKVCapacity(checkedPosition(), count);
    for (std::int64_t done = 0; done < count;) {
        // The model takes a fixed 256 rows, so 300 rows run as 256 and then 44. The second window
        // is padded with zeros, and valid_len tells the model that 44 rows are real.
        const std::int64_t rows = std::min(count - done, window);
        // The clamp keeps subspan within its bounds when conditioning is shorter than count rows;
        // the missing rows then go in as zeros. For the second window the start is 256 × 1024 =
        // 262144.
        const auto start = std::min(conditioning.size(), static_cast<std::size_t>(done * rowWidth));
        PocketTtsSynthesizer::FeatureInputs inputs{
            {"conditioning", coreml::MLFeatureValue(filled({1, window, rowWidth}, conditioning.subspan(start),
                                                           static_cast<std::size_t>(rows * rowWidth)))},
            {"valid_len", coreml::MLFeatureValue(float32Scalar(static_cast<float>(rows)))},
            {"position", coreml::MLFeatureValue(float32Scalar(position_))}};
        const auto outputs = models_.prefill->prediction(coreml::MLDictionaryFeatureProvider(inputs), *mlState_);
        const auto next = outputs->featureValue("new_position");
        const auto array = next ? next->multiArrayValue() : nullptr;
        // The position reported by the model takes precedence over counting; without one, the rows
        // are added, as in 0 + 256 + 44 = 300. It is updated in every window because the next
        // window passes it to the model.
        position_ = array && array->count() ? static_cast<float>(array->value(0)) : position_ + static_cast<float>(rows);
        done += rows;
    }
}

PocketTtsStateEngine::Step PocketTtsStateEngine::generate(std::span<const float> sequence,
                                                          std::span<const float> latentInit) {
    std::lock_guard lock(mutex_);
    // Refuses a full cache before the model runs: at position 512 there is no room for one more.
    PocketTtsSynthesizer::checkKVCapacity(checkedPosition(), 1);
    PocketTtsSynthesizer::FeatureInputs inputs{
        {"sequence", coreml::MLFeatureValue(filled({1, 1, latentWidth}, sequence, latentWidth))},
        {"latent_init", coreml::MLFeatureValue(filled({1, latentWidth}, latentInit, latentWidth))},
        {"position", coreml::MLFeatureValue(float32Scalar(position_))}};
    const auto outputs = models_.generate->prediction(coreml::MLDictionaryFeatureProvider(inputs), *mlState_);
    const auto output = [&](const char* name) {
        const auto value = outputs->featureValue(name);
        auto array = value ? value->multiArrayValue() : nullptr;
        if (!array) throw StateError::missingOutput(name);
        return array;
    };
    const auto latent = output("latent_final");
    const auto eos = output("is_eos");
    // An empty array is treated like a missing output, because value(0) below needs an element.
    if (eos->count() == 0) throw StateError::missingOutput("is_eos");
    // Reached only when both outputs are present, so a step that fails for a missing one keeps its
    // position.
    position_ += 1;
    return {PocketTtsSynthesizer::readFloats(*latent, latentWidth), static_cast<float>(eos->value(0))};
}

// Uses no engine, state or lock, so a voice can be converted before an engine exists.
PocketTtsStateEngine::Fp16Snapshot PocketTtsStateEngine::fp16Snapshot(
    const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, std::int64_t cacheSeqLen, int layerCount) {
    PocketTtsSynthesizer::checkVoiceSnapshot(layers, cacheSeqLen, layerCount, "capacity");
    Fp16Snapshot snapshot;
    // A layer's cache holds all its keys and then all its values. With a length of 3, each part is
    // 3 × 1024 = 3072 floats, so the values start at index 3072. The words after the first 3072 of
    // each output stay zero.
    const auto half = static_cast<std::size_t>(cacheSeqLen * rowWidth);
    for (const auto& layer : layers) {
        std::vector<accelerate::Float16> keys(bufferWords, 0), values(bufferWords, 0);
        const std::span<const float> cache(layer.cache);
        accelerate::convertFloatToHalf(cache.first(half), std::span(keys).first(half));
        accelerate::convertFloatToHalf(cache.subspan(half), std::span(values).first(half));
        // Copies bit patterns, not numbers: 1.25 has to become 0x3D00, while a numeric conversion
        // to an integer would give 1.
        const auto words = [](const std::vector<accelerate::Float16>& halves) {
            std::vector<std::uint16_t> out(halves.size());
            std::memcpy(out.data(), halves.data(), out.size() * sizeof(std::uint16_t));
            return out;
        };
        snapshot.kBuffers.push_back(words(keys));
        snapshot.vBuffers.push_back(words(values));
    }
    // Only the first layer's offset counts. It is independent of cacheSeqLen, so an empty cache
    // with offset 7 gives position 7.
    snapshot.position = layers.empty() ? 0.0f : static_cast<float>(layers.front().offset);
    return snapshot;
}

}  // namespace velomir

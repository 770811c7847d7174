/*
 * Loads the Core ML Sortformer model from the model hub or a local path and runs single inference
 * steps on it. Both loaders settle the compute units, time the load and pass the model to the
 * constructor, which allocates the input arrays once, sized from the config. runMainModel refills
 * those same arrays on each call, so calls on one object must not overlap. The config given at
 * load time has to fit the model, and embeddedConfig reads the sizes that the model itself
 * declares.
 */
#include "Velomir/Diarization/EndToEnd/SortformerModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"
#include "Velomir/Foundation/SystemInfo.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

// A function-local static is built on first use, in a thread-safe way, so it does not depend on
// the initialization order of other globals.
const AppLogger& sortformerLogger() {
    static const AppLogger instance("SortformerModels");
    return instance;
}

// The output under the first name that exists with one of the element types.
std::shared_ptr<coreml::MLMultiArray> output(const coreml::MLFeatureProvider& outputs, const char* name,
                                             coreml::MLMultiArrayDataType type, bool needsElements = false) {
    // A missing name, a value that is no array and an array of another element type all give null
    // rather than an exception, which lets the caller try its next name or type.
    auto value = outputs.featureValue(name);
    if (!value || value->type() != coreml::MLFeatureType::multiArray || !value->multiArrayValue()) return nullptr;
    const auto& array = value->multiArrayValue();
    if (array->dataType() != type || (needsElements && array->count() == 0)) return nullptr;
    return array;
}

// Checks the range before narrowing to the 32-bit integers of the model's length inputs. A chunk
// length of 3000000000 throws invalidState instead of wrapping to a negative number; negative
// values that fit are passed through.
std::int32_t fitted(std::int64_t length, const char* what) {
    if (length < std::numeric_limits<std::int32_t>::min() || length > std::numeric_limits<std::int32_t>::max())
        throw SortformerError::invalidState(std::string(what) + " " + std::to_string(length) + " does not fit 32 bits");
    return static_cast<std::int32_t>(length);
}

}  // namespace

std::optional<int> parseMetadataInteger(const std::string& text) {
    const auto value = parseDecimalInteger(text);
    // The bounds are tested on the parsed value before the cast, so a number too large for int
    // counts as unreadable and is never truncated.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*value);
}

coreml::MLComputeUnits SortformerModels::defaultComputeUnits(const SortformerConfig& config,
                                                             std::uint64_t physicalMemoryBytes) {
    using ModelNames::Sortformer::Variant;
    // Comparing an empty optional with a variant gives false, so modelVariant is known to hold a
    // value where the warning below dereferences it.
    const bool highContext = config.modelVariant == Variant::highContextV2 || config.modelVariant == Variant::highContextV2_1;
    const double gibibytes = double(physicalMemoryBytes) / double(1ull << 30);
    // All three conditions must hold for the CPU-only choice. A machine with 6 GiB gets 6.0 and
    // qualifies; one with exactly 8 GiB gets 8.0 and keeps all units.
    if (highContext && config.precision == ModelNames::Sortformer::ModelPrecision::fp16 && gibibytes < 8.0) {
        sortformerLogger().warning("Loading large fp16 " + ModelNames::Sortformer::caseName(*config.modelVariant) + " head on a " +
                         foundation::fixedDecimal(gibibytes, 1) +
                         "GB device with .cpuOnly to avoid the multi-minute ANE compile hang (issue #726). Use "
                         "SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, or pass "
                         "computeUnits explicitly to override.");
        return coreml::MLComputeUnits::cpuOnly;
    }
    return coreml::MLComputeUnits::all;
}

coreml::MLComputeUnits SortformerModels::defaultComputeUnits(const SortformerConfig& config) {
    // Supplies the memory size of the running machine; the overload above takes it as an argument,
    // so the decision can be exercised with any size.
    return defaultComputeUnits(config, SystemInfo::readHostFacts().physicalMemoryBytes);
}

coreml::MLModelConfiguration SortformerModels::defaultConfiguration() {
    coreml::MLModelConfiguration configuration;
    configuration.allowLowPrecisionAccumulationOnGPU = true;
    // Only the presence of the CI variable counts, not its value. When it is set the GPU is left
    // out.
    configuration.computeUnits =
        std::getenv("CI") != nullptr ? coreml::MLComputeUnits::cpuAndNeuralEngine : coreml::MLComputeUnits::all;
    return configuration;
}

SortformerModels SortformerModels::downloadAndLoad(const SortformerConfig& config,
                                                   const std::optional<std::filesystem::path>& cacheDirectory,
                                                   std::optional<coreml::MLComputeUnits> computeUnits,
                                                   DownloadProgressHandler progressHandler) {
    sortformerLogger().info("Loading Sortformer models from HuggingFace...");
    const auto start = Clock::now();
    const auto root = cacheDirectory ? *cacheDirectory : MLModelConfigurationUtils::defaultModelsDirectory();
    const auto path = config.modelFile();
    // Tested before the request is built, so a configuration without a model file fails without
    // any network traffic.
    if (!path) throw SortformerError::modelLoadFailed("Unsupported Sortformer configuration");
    sortformerLogger().info("Downloading Sortformer models from HuggingFace from bundle: " + *path + "...");
    const auto units = computeUnits.value_or(defaultComputeUnits(config));
    ModelHub::LoadRequest request;
    request.repo = Repo::sortformer;
    request.directory = root;
    // The same bundle name selects the variant, lists the model to load and serves as the lookup
    // key in the result, so the three must stay equal.
    request.variant = *path;
    request.progressHandler = std::move(progressHandler);
    auto loaded = ModelHub::loadModelsWithRecovery(request, {*path}, units);
    auto found = loaded.find(*path);
    // An entry holding a null model is treated like a missing one, so the constructor is not
    // handed a null pointer from here.
    if (found == loaded.end() || !found->second)
        throw SortformerError::modelLoadFailed("Failed to load Sortformer models from HuggingFace");
    // The measured time covers the whole request, including any download, and is stored as the
    // compilation duration.
    const double elapsed = foundation::secondsSince(start);
    sortformerLogger().info("Sortformer models loaded from HuggingFace in " + foundation::fixedDecimal(elapsed, 2) + "s");
    return SortformerModels(config, std::move(found->second), elapsed);
}

SortformerModels SortformerModels::load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                        std::optional<coreml::MLComputeUnits> computeUnits) {
    sortformerLogger().info("Loading Sortformer models from local paths (combined pipeline mode)");
    const auto start = Clock::now();
    sortformerLogger().info("Compiling main model...");
    coreml::MLModelConfiguration configuration;
    // An explicit choice by the caller wins over the default derived from the variant, precision
    // and memory.
    configuration.computeUnits = computeUnits.value_or(defaultComputeUnits(config));
    auto model = loadCompiledOrPackage(mainModelPath, configuration);
    sortformerLogger().info("Loaded main Sortformer model (computeUnits=" + std::to_string(coreml::rawValue(configuration.computeUnits)) +
                  ")");
    const double elapsed = foundation::secondsSince(start);
    sortformerLogger().info("Models loaded in " + foundation::fixedDecimal(elapsed, 2) + "s");
    return SortformerModels(config, std::move(model), elapsed);
}

SortformerModels::SortformerModels(const SortformerConfig& config, std::shared_ptr<const coreml::MLModel> mainModel,
                                   double compilationDuration)
    : mainModel_(std::move(mainModel)), compilationDuration_(compilationDuration),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    using coreml::MLMultiArrayDataType;
    // Mel frames of the fullest window: 48 + 8 + 56 = 112 in the default preset. Shorter windows,
    // such as a first one of 104 frames without left context, use the same array and tell the
    // model their real length separately.
    const std::int64_t window =
        std::int64_t(config.chunkLen + config.chunkLeftContext + config.chunkRightContext) * config.subsamplingFactor;
    chunkArray_ = memoryOptimizer_->createAlignedArray({1, window, config.melFeatures}, MLMultiArrayDataType::float32);
    fifoArray_ = memoryOptimizer_->createAlignedArray({1, config.fifoLen, config.preEncoderDims}, MLMultiArrayDataType::float32);
    spkcacheArray_ =
        memoryOptimizer_->createAlignedArray({1, config.spkcacheLen, config.preEncoderDims}, MLMultiArrayDataType::float32);
    chunkLengthArray_ = memoryOptimizer_->createAlignedArray({1}, MLMultiArrayDataType::int32);
    fifoLengthArray_ = memoryOptimizer_->createAlignedArray({1}, MLMultiArrayDataType::int32);
    spkcacheLengthArray_ = memoryOptimizer_->createAlignedArray({1}, MLMultiArrayDataType::int32);
}

SortformerModels::MainModelOutput SortformerModels::runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                                                                 std::span<const float> spkcache,
                                                                 std::int64_t spkcacheLength, std::span<const float> fifo,
                                                                 std::int64_t fifoLength) const {
    // All three lengths are checked before any array is written, so a length that does not fit
    // throws while the inputs still hold the previous step.
    const auto chunkFrames = fitted(chunkLength, "chunk length");
    const auto cacheFrames = fitted(spkcacheLength, "speaker cache length");
    const auto fifoFrames = fitted(fifoLength, "FIFO length");
    memoryOptimizer_->copyFloats(chunk, *chunkArray_, 0, true);
    memoryOptimizer_->copyFloats(fifo, *fifoArray_, 0, true);
    memoryOptimizer_->copyFloats(spkcache, *spkcacheArray_, 0, true);
    // The arrays have fixed shapes, so these lengths are how the model learns the number of frames
    // that count in each.
    chunkLengthArray_->data<std::int32_t>()[0] = chunkFrames;
    fifoLengthArray_->data<std::int32_t>()[0] = fifoFrames;
    spkcacheLengthArray_->data<std::int32_t>()[0] = cacheFrames;
    // The keys are the model's own input names and must match it exactly.
    const coreml::MLDictionaryFeatureProvider inputs({
        {"chunk", coreml::MLFeatureValue(chunkArray_)},
        {"chunk_lengths", coreml::MLFeatureValue(chunkLengthArray_)},
        {"spkcache", coreml::MLFeatureValue(spkcacheArray_)},
        {"spkcache_lengths", coreml::MLFeatureValue(spkcacheLengthArray_)},
        {"fifo", coreml::MLFeatureValue(fifoArray_)},
        {"fifo_lengths", coreml::MLFeatureValue(fifoLengthArray_)},
    });
    const auto outputs = mainModel_->prediction(inputs);
    using coreml::MLMultiArrayDataType;
    // The name ending in _out is tried first and the plain name second. An array under either name
    // that is not float32 is passed over as if it were absent.
    auto predictions = output(*outputs, "speaker_preds_out", MLMultiArrayDataType::float32);
    if (!predictions) predictions = output(*outputs, "speaker_preds", MLMultiArrayDataType::float32);
    if (!predictions) throw SortformerError::inferenceFailed("Missing speaker_preds or speaker_preds_out");
    // This request also demands at least one element, because the first one is read below without
    // a further check.
    auto lengths = output(*outputs, "chunk_pre_encoder_lengths_out", MLMultiArrayDataType::int32, true);
    if (!lengths) lengths = output(*outputs, "chunk_pre_encoder_lengths", MLMultiArrayDataType::int32, true);
    if (!lengths) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out");
    auto embeddings = output(*outputs, "chunk_pre_encoder_embs_out", MLMultiArrayDataType::float32);
    if (!embeddings) embeddings = output(*outputs, "chunk_pre_encoder_embs", MLMultiArrayDataType::float32);
    // Half-precision embeddings are the last resort and are looked up only under the _out name.
    if (!embeddings) embeddings = output(*outputs, "chunk_pre_encoder_embs_out", MLMultiArrayDataType::float16);
    if (!embeddings) throw SortformerError::inferenceFailed("Missing chunk_pre_encoder_embs_out");
    MainModelOutput result;
    // The whole array is read out, not just the valid frames; chunkLength tells the caller how
    // many embedding frames the model reports for the chunk.
    result.predictions = leadingFloats(*predictions, predictions->count());
    result.chunkEmbeddings = leadingFloats(*embeddings, embeddings->count());
    // The position comes from storageOffset, so the read follows the array's own layout.
    result.chunkLength = static_cast<int>(lengths->data<std::int32_t>()[lengths->storageOffset(std::size_t(0))]);
    return result;
}

// All or nothing: if one of the five keys is missing or is no readable integer, the result is
// empty, so a caller never gets a partly filled set of sizes.
std::optional<SortformerModels::EmbeddedConfig> SortformerModels::embeddedConfig() const {
    const auto& metadata = mainModel_->modelDescription().creatorDefinedMetadata;
    auto read = [&](const char* key) -> std::optional<int> {
        auto found = metadata.find(key);
        return found == metadata.end() ? std::nullopt : parseMetadataInteger(found->second);
    };
    const auto chunkLen = read("chunk_len"), left = read("chunk_left_context"), right = read("chunk_right_context"),
               fifoLen = read("fifo_len"), spkcacheLen = read("spkcache_len");
    if (!chunkLen || !left || !right || !fifoLen || !spkcacheLen) return std::nullopt;
    // The values are all plain integers, so a swapped pair would still compile; this order has to
    // follow the field order of EmbeddedConfig.
    return EmbeddedConfig{*chunkLen, *left, *right, *fifoLen, *spkcacheLen};
}

}  // namespace velomir

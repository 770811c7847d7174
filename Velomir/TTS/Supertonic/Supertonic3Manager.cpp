/*
 * Turns text into one run of samples by cutting it into chunks, synthesizing them in order and
 * joining them with silence. initialize() builds a model store and a synthesizer that shares it;
 * synthesize() needs both and cleanup() drops both, after which initialize() can build a new pair.
 * One mutex guards the pair, and since synthesize() holds it to the end, a cleanup() from another
 * thread waits until the speech is finished.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Synthesizer.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3TextChunker.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3UnicodeProcessor.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velomir {

namespace {

std::string unitsName(coreml::MLComputeUnits units) {
    switch (units) {
        case coreml::MLComputeUnits::cpuOnly: return "cpuOnly";
        case coreml::MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
        case coreml::MLComputeUnits::all: return "all";
        case coreml::MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    // Reached only by a value outside the listed enumerators.
    return "unknown";
}

// The silence between two chunks, checked before any synthesis.
std::size_t pauseSamples(float pauseSeconds, int sampleRate) {
    // NaN and infinity are refused here, so the product below starts from a finite number.
    if (!std::isfinite(pauseSeconds) || pauseSeconds < 0)
        throw std::invalid_argument("Supertonic3 pause of " + std::to_string(pauseSeconds) +
                                    " s: it must be a finite number of seconds, 0 or more");
    const float samples = pauseSeconds * static_cast<float>(sampleRate);
    // The bound comes before the cast because converting a float too large for the integer type is
    // undefined. Written as a negated `<`, it also refuses a product that overflowed to infinity.
    if (!(samples < static_cast<float>(std::numeric_limits<std::int32_t>::max())))
        throw std::invalid_argument("Supertonic3 pause of " + std::to_string(pauseSeconds) + " s is too long");
    // The cast drops the fraction: 0.25 s at 44,100 gives 11,025 samples, while 0.00001 s gives
    // 0.441 and so none.
    return samples > 0 ? static_cast<std::size_t>(samples) : 0;
}

}  // namespace

Supertonic3Manager::Supertonic3Manager(std::optional<std::filesystem::path> directory,
                                       coreml::MLComputeUnits computeUnits, Supertonic3VectorEstimator vectorEstimator,
                                       Supertonic3RandomBits random)
    : directory_(std::move(directory)),
      computeUnits_(computeUnits),
      vectorEstimator_(vectorEstimator),
      random_(random ? std::move(random) : systemRandomBits()) {}

// Defined here because the header only forward-declares Supertonic3Synthesizer, and unique_ptr
// needs the complete type to delete it.
Supertonic3Manager::~Supertonic3Manager() = default;

std::unique_ptr<Supertonic3Manager> Supertonic3Manager::create(std::optional<std::filesystem::path> directory,
                                                               coreml::MLComputeUnits computeUnits,
                                                               Supertonic3VectorEstimator vectorEstimator,
                                                               Supertonic3RandomBits random) {
    auto manager = std::make_unique<Supertonic3Manager>(std::move(directory), computeUnits, vectorEstimator,
                                                        std::move(random));
    manager->initialize();
    return manager;
}

bool Supertonic3Manager::isInitialized() const {
    std::lock_guard guard(lock_);
    return synthesizer_ != nullptr;
}

std::shared_ptr<Supertonic3ModelStore> Supertonic3Manager::store() const {
    std::lock_guard guard(lock_);
    return store_;
}

void Supertonic3Manager::initialize() {
    std::lock_guard guard(lock_);
    if (synthesizer_) return;
    // The store stays in a local until loading and the indexer have succeeded, so an exception on
    // the way leaves both members empty.
    auto store = std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_, vectorEstimator_);
    store->loadIfNeeded();
    const auto repository = store->repoDirectory();
    if (!repository) throw Supertonic3Error::notInitialized();
    std::vector<std::int64_t> indexer;
    try {
        indexer = readSupertonic3Indexer(store->unicodeIndexerURL().string());
    } catch (const std::exception& error) {
        throw Supertonic3Error::unicodeIndexerLoadFailed(error.what());
    }
    // `random_` is passed without being moved, so an initialize() after cleanup() still has a
    // source to hand on.
    synthesizer_ = std::make_unique<Supertonic3Synthesizer>(AppLogger("Supertonic3Synthesizer"), store,
                                                            Supertonic3UnicodeProcessor(std::move(indexer)), random_);
    store_ = std::move(store);
    logger_.info("Supertonic-3 ready (compute units: " + unitsName(computeUnits_) + ")");
}

Supertonic3Manager::Speech Supertonic3Manager::synthesize(const std::string& text, const std::string& language,
                                                          const Supertonic3VoiceStyle& voiceStyle, int steps,
                                                          float speed, float pauseSeconds) {
    std::lock_guard guard(lock_);
    if (!synthesizer_) throw Supertonic3Error::notInitialized();
    const Supertonic3Synthesizer& synthesizer = *synthesizer_;
    // Computed even for a single chunk, so a bad pause is refused whether or not it would be used.
    const auto pause = pauseSamples(pauseSeconds, store_->config().ae.sampleRate);
    const auto chunks =
        Supertonic3TextChunker::chunkText(text, Supertonic3Constants::maxChunkLengthFor(language));
    if (chunks.empty()) throw Supertonic3Error::emptyText();

    // The first chunk starts the result and the loop puts silence before each later one, so no
    // pause leads or trails.
    auto first = synthesizer.synthesizeChunk(chunks.front(), language, voiceStyle, steps, speed);
    Speech speech{std::move(first.samples), first.duration};
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const auto chunk = synthesizer.synthesizeChunk(chunks[i], language, voiceStyle, steps, speed);
        speech.samples.insert(speech.samples.end(), pause, 0.0f);
        speech.samples.insert(speech.samples.end(), chunk.samples.begin(), chunk.samples.end());
        // Adds the pause as requested, not as truncated to whole samples. Chunks of 1.3, 1.3 and
        // 1.5 s with pauses of 0.25 s report 4.6 s.
        speech.duration += chunk.duration + pauseSeconds;
    }
    return speech;
}

void Supertonic3Manager::cleanup() {
    std::lock_guard guard(lock_);
    // The store is shared with the holders of store(), so dropping this reference alone might not
    // release the models; unload() does it explicitly.
    if (store_) store_->unload();
    store_.reset();
    synthesizer_.reset();
}

}  // namespace velomir

/*
 * Creates, hands out and drops the per-source streams and engines. The creating calls look a
 * source up, build and load the object outside the maps' lock, and store it last, so a failure
 * leaves no entry behind. They hold waitingCalls_ from lookup to store, which keeps two requests
 * from building for the same source. Where both locks are needed, waitingCalls_ is taken first and
 * state_ second, for short stretches only; keep that order, or two calls can deadlock.
 */
#include "Velomir/ASR/Streaming/SlidingWindowAsrSession.hpp"

#include "Velomir/ASR/Parakeet/AsrModelVersion.hpp"
#include "Velomir/ASR/Streaming/SlidingWindowAsrError.hpp"
#include "Velomir/ASR/Streaming/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"

namespace velomir {
namespace {

std::string forSource(AudioSource source) { return " for source: " + std::string(caseName(source)); }

}  // namespace

SlidingWindowAsrSession::SlidingWindowAsrSession(EngineFactory makeEngine)
    : makeEngine_(makeEngine ? std::move(makeEngine)
                             : EngineFactory([](StreamingModelVariant variant) { return createManager(variant); })) {
    logger_.info("Created new SlidingWindowAsrSession");
}

SlidingWindowAsrSession::~SlidingWindowAsrSession() = default;

bool SlidingWindowAsrSession::modelsLoaded() const {
    std::lock_guard lock(state_);
    return loadedModels_.has_value();
}

void SlidingWindowAsrSession::initializeModels() {
    std::lock_guard calls(waitingCalls_);
    // Checked with waitingCalls_ held, so a caller that waited out another's load finds the models
    // and returns.
    if (modelsLoaded()) {
        logger_.info("Models already loaded, skipping initialization");
        return;
    }
    logger_.info("Loading ASR models for session...");
    // Loaded into a local without state_: lookups go on meanwhile, and a throw leaves
    // loadedModels_ empty.
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v3);
    {
        std::lock_guard lock(state_);
        loadedModels_ = std::move(models);
    }
    logger_.info("ASR models loaded successfully");
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::createStream(AudioSource source,
                                                                               SlidingWindowAsrConfig config) {
    // Must come before the lock below: initializeModels takes waitingCalls_ itself, and a
    // std::mutex cannot be locked twice by one thread.
    if (!modelsLoaded()) initializeModels();
    std::lock_guard calls(waitingCalls_);
    std::optional<AsrModels> models;
    {
        std::lock_guard lock(state_);
        // An existing stream keeps the configuration it was created with; `config` is then
        // ignored.
        if (const auto found = streams_.find(source); found != streams_.end()) {
            logger_.warning("Stream already exists" + forSource(source) + ". Returning existing stream.");
            return found->second;
        }
        // A copy, so the stream can be loaded without state_ and the session keeps its set for the
        // next source.
        models = loadedModels_;
    }
    // A cleanup between the load and here took the models away again.
    if (!models) throw SlidingWindowAsrError::modelsNotLoaded();
    logger_.info("Creating new stream" + forSource(source));
    auto stream = std::make_shared<SlidingWindowAsrManager>(std::move(config));
    stream->loadModels(std::move(*models));
    stream->start(source);
    std::lock_guard lock(state_);
    streams_[source] = stream;
    return stream;
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::getStream(AudioSource source) const {
    std::lock_guard lock(state_);
    const auto found = streams_.find(source);
    return found == streams_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeStream(AudioSource source) {
    std::shared_ptr<SlidingWindowAsrManager> removed;
    {
        std::lock_guard lock(state_);
        const auto found = streams_.find(source);
        if (found == streams_.end()) return;
        // Moved out of the map so that cancel runs after state_ is released.
        removed = std::move(found->second);
        streams_.erase(found);
    }
    logger_.info("Removed stream" + forSource(source));
    // Whoever still holds the stream holds a stopped one, not a loop that keeps running.
    removed->cancel();
}

SlidingWindowAsrSession::Streams SlidingWindowAsrSession::activeStreams() const {
    std::lock_guard lock(state_);
    return streams_;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::createEngine(AudioSource source,
                                                                           StreamingModelVariant variant) {
    std::lock_guard calls(waitingCalls_);
    // getEngine has released state_ again when it returns, so locking it further down does not
    // deadlock.
    if (auto existing = getEngine(source)) {
        logger_.warning("Engine already exists" + forSource(source) + ". Returning existing engine.");
        return existing;
    }
    logger_.info("Creating " + displayName(variant) + " engine" + forSource(source));
    std::shared_ptr<StreamingAsrManager> engine = makeEngine_(variant);
    // If loading throws, `engine` is the only owner and is destroyed on the way out.
    engine->loadModels();
    std::lock_guard lock(state_);
    engines_[source] = engine;
    return engine;
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    std::lock_guard lock(state_);
    const auto found = engines_.find(source);
    return found == engines_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    {
        std::lock_guard lock(state_);
        // An unknown source erases nothing and returns without a log line.
        if (engines_.erase(source) == 0) return;
    }
    logger_.info("Removed engine" + forSource(source));
}

void SlidingWindowAsrSession::cleanup() {
    std::lock_guard calls(waitingCalls_);
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    Streams streams;
    Engines engines;
    {
        std::lock_guard lock(state_);
        // Swapping with empty locals clears the maps at once: lookups find nothing while the
        // cancels and resets below run without state_.
        streams.swap(streams_);
        engines.swap(engines_);
        loadedModels_.reset();
    }
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info("Cancelled stream" + forSource(source));
    }
    for (const auto& [source, engine] : engines) {
        // Caught per engine, so one failing reset does not keep the remaining engines from theirs.
        try {
            engine->reset();
            logger_.info("Reset engine" + forSource(source));
        } catch (...) {
            logger_.warning("Failed to reset engine" + forSource(source) + ": " + describeError(std::current_exception()));
        }
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

}  // namespace velomir

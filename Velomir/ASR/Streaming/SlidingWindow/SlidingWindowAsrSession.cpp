/*
 * Serves requests for streams and engines per audio source while the slow work runs outside one
 * mutex. A request waits on settled_ until nothing of its kind is under way for its source, then
 * looks in the map, and if it finds nothing sets up a SourceClaim and unlocks. After loading it
 * locks again and compares cleanups_ with the count it read earlier: if equal, the result is
 * stored, otherwise a cleanup came between and the result is dropped. The mutex is not recursive,
 * so helpers that lock it are called only after unlocking.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.hpp"

#include "Velomir/ASR/AsrModelVersion.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"

namespace velomir {
namespace {

std::string forSource(AudioSource source) { return " for source: " + std::string(caseName(source)); }

}  // namespace

// An empty function tests false here, so a session built without a factory makes its engines with
// createManager.
SlidingWindowAsrSession::SlidingWindowAsrSession(EngineFactory makeEngine)
    : makeEngine_(makeEngine ? std::move(makeEngine)
                             : EngineFactory([](StreamingModelVariant variant) { return createManager(variant); })) {
    logger_.info("Created new SlidingWindowAsrSession");
}

SlidingWindowAsrSession::~SlidingWindowAsrSession() = default;

// Marks the source's request under way (the caller holds the lock) until it ends, then wakes the
// requests of the source that wait for it.
class SlidingWindowAsrSession::SourceClaim {
public:
    // Takes no lock itself: the insert must share the caller's lock with the map lookup before it,
    // or two requests could both find nothing and both start loading.
    SourceClaim(SlidingWindowAsrSession& session, std::set<AudioSource>& underWay, AudioSource source)
        : session_(session), underWay_(underWay), source_(source) {
        underWay_.insert(source_);
    }
    // Locks state_, so it must run with the mutex free: the callers unlock before they load, and
    // their inner guards end before the claim does. It runs on a throw too; otherwise later
    // requests for the source would wait forever.
    ~SourceClaim() {
        {
            std::lock_guard lock(session_.state_);
            underWay_.erase(source_);
        }
        session_.settled_.notify_all();
    }
    SourceClaim(const SourceClaim&) = delete;
    SourceClaim& operator=(const SourceClaim&) = delete;

private:
    SlidingWindowAsrSession& session_;
    std::set<AudioSource>& underWay_;
    const AudioSource source_;
};

bool SlidingWindowAsrSession::modelsLoaded() const {
    std::lock_guard lock(state_);
    return loadedModels_.has_value();
}

// A failed load's exception is held back until modelsLoading_ is false again and the waiters are
// woken. A caller that waited for a failed load finds no models and starts a load of its own.
void SlidingWindowAsrSession::initializeModels() {
    std::unique_lock lock(state_);
    settled_.wait(lock, [this] { return !modelsLoading_; });
    if (loadedModels_) {
        lock.unlock();
        logger_.info("Models already loaded, skipping initialization");
        return;
    }
    modelsLoading_ = true;
    const std::uint64_t cleanups = cleanups_;
    lock.unlock();

    logger_.info("Loading ASR models for session...");
    std::optional<AsrModels> models;
    std::exception_ptr failure;
    try {
        models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v3);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    modelsLoading_ = false;
    // With a count of 0 at the start and one cleanup during the load, 0 != 1 and the models end
    // with this call. Comparing and storing under one lock leaves no gap for a further cleanup.
    const bool cleanedUpMeanwhile = cleanups != cleanups_;
    if (models && !cleanedUpMeanwhile) loadedModels_ = std::move(models);
    lock.unlock();
    // Waiters with different predicates share this condition variable, so waking just one could
    // pick a thread that must go on waiting.
    settled_.notify_all();
    if (failure) std::rethrow_exception(failure);
    if (cleanedUpMeanwhile) throw SlidingWindowAsrError::modelsNotLoaded();
    logger_.info("ASR models loaded successfully");
}

std::shared_ptr<SlidingWindowAsrManager> SlidingWindowAsrSession::createStream(AudioSource source,
                                                                               SlidingWindowAsrConfig config) {
    std::unique_lock lock(state_);
    settled_.wait(lock, [&] { return !streamsStarting_.contains(source); });
    if (const auto found = streams_.find(source); found != streams_.end()) {
        auto existing = found->second;
        lock.unlock();
        logger_.warning("Stream already exists" + forSource(source) + ". Returning existing stream.");
        return existing;
    }
    const SourceClaim starting(*this, streamsStarting_, source);
    lock.unlock();

    if (!modelsLoaded()) initializeModels();
    std::optional<AsrModels> models;
    std::uint64_t cleanups = 0;
    {
        // Models and count are read under one lock, so a cleanup after this copy, even during
        // loadModels() or start(), shows as a changed count.
        std::lock_guard state(state_);
        models = loadedModels_;
        cleanups = cleanups_;
    }
    // A cleanup between the load and here took the models away again.
    if (!models) throw SlidingWindowAsrError::modelsNotLoaded();
    logger_.info("Creating new stream" + forSource(source));
    auto stream = std::make_shared<SlidingWindowAsrManager>(std::move(config));
    stream->loadModels(std::move(*models));
    stream->start(source);
    {
        std::lock_guard state(state_);
        // The stream enters the map before `starting` is destroyed, so a request that waited for
        // this one finds it there.
        if (cleanups == cleanups_) {
            streams_[source] = stream;
            return stream;
        }
    }
    stream->cancel();
    throw SlidingWindowAsrError::modelsNotLoaded();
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
    std::unique_lock lock(state_);
    settled_.wait(lock, [&] { return !enginesLoading_.contains(source); });
    if (const auto found = engines_.find(source); found != engines_.end()) {
        auto existing = found->second;
        lock.unlock();
        logger_.warning("Engine already exists" + forSource(source) + ". Returning existing engine.");
        return existing;
    }
    const SourceClaim loading(*this, enginesLoading_, source);
    const std::uint64_t cleanups = cleanups_;
    lock.unlock();

    logger_.info("Creating " + displayName(variant) + " engine" + forSource(source));
    // Two sources can get here at once, so the factory must stand concurrent calls. It must also
    // return a non-null engine, as the next line uses it.
    std::shared_ptr<StreamingAsrManager> engine = makeEngine_(variant);
    engine->loadModels();
    {
        std::lock_guard state(state_);
        if (cleanups == cleanups_) {
            engines_[source] = engine;
            return engine;
        }
    }
    resetEngine(*engine, source);
    throw SlidingWindowAsrError::modelsNotLoaded();
}

std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    std::lock_guard lock(state_);
    const auto found = engines_.find(source);
    return found == engines_.end() ? nullptr : found->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    {
        std::lock_guard lock(state_);
        if (engines_.erase(source) == 0) return;
    }
    logger_.info("Removed engine" + forSource(source));
}

// Lets no failed reset out, so cleanup() goes on to the next engine and createEngine() still ends
// in modelsNotLoaded.
void SlidingWindowAsrSession::resetEngine(StreamingAsrManager& engine, AudioSource source) {
    try {
        engine.reset();
        logger_.info("Reset engine" + forSource(source));
    } catch (...) {
        logger_.warning("Failed to reset engine" + forSource(source) + ": " + describeError(std::current_exception()));
    }
}

void SlidingWindowAsrSession::cleanup() {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    Streams streams;
    Engines engines;
    std::optional<AsrModels> models;
    {
        std::lock_guard lock(state_);
        // Emptying the members and raising the count in one locked step means a load that ends
        // later sees the change. Loads under way are not waited for.
        streams.swap(streams_);
        engines.swap(engines_);
        models.swap(loadedModels_);
        ++cleanups_;
    }
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info("Cancelled stream" + forSource(source));
    }
    for (const auto& [source, engine] : engines) resetEngine(*engine, source);
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

}  // namespace velomir

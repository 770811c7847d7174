#pragma once
// Several live sources (the microphone, the system output) on one loaded transducer model set.
// Per source the session keeps at most one sliding-window stream, all of them on the same v3
// models (downloaded and loaded once, on the first stream or initializeModels()), and apart from
// that at most one streaming engine of the catalogue, each loading its own models. Asking twice
// for a source's stream or engine returns the one it has, with a warning; cleanup() cancels the
// streams, resets the engines and forgets them and the models, so the next stream loads again.
//
// Threads: no lock is held while models download or load, so lookups, removals, cleanup and the
// other source's requests go on meanwhile. One model load runs at a time (a caller that needs the
// models while they load waits for that load, not for a second one), and one stream start or
// engine load per source (a second request for a source waits for the first and gets its
// object). A cleanup while something loads wins: models, a stream or an engine that finish
// loading after it are let go (the stream cancelled, the engine reset), and the request that
// loaded them fails with SlidingWindowAsrError::modelsNotLoaded. Nothing is called out to with a
// lock of the maps held. Logs under "SlidingWindowSession".
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace velomir {

class SlidingWindowAsrManager;
class StreamingAsrManager;

class SlidingWindowAsrSession {
public:
    // Builds a source's engine, not yet loaded. The catalogue's createManager (with no model
    // configuration) unless an embedding program or a test hands in its own.
    using EngineFactory = std::function<std::unique_ptr<StreamingAsrManager>(StreamingModelVariant)>;
    using Streams = std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>>;
    using Engines = std::map<AudioSource, std::shared_ptr<StreamingAsrManager>>;

    // Logs "Created new SlidingWindowAsrSession".
    explicit SlidingWindowAsrSession(EngineFactory makeEngine = {});
    ~SlidingWindowAsrSession();
    SlidingWindowAsrSession(const SlidingWindowAsrSession&) = delete;
    SlidingWindowAsrSession& operator=(const SlidingWindowAsrSession&) = delete;

    // Downloads (when missing) and loads the v3 models into the default models folder unless
    // they are loaded. Throws the download's or the load's error and keeps no models then, or
    // SlidingWindowAsrError::modelsNotLoaded when a cleanup came while they loaded.
    void initializeModels();

    // The source's stream; a new one on the shared models, started for the source, when it has
    // none (the models are loaded first when needed). A stream is kept only once it started.
    // Throws the load's error, SlidingWindowAsrError::modelsNotLoaded, or the stream's own.
    std::shared_ptr<SlidingWindowAsrManager> createStream(AudioSource source, SlidingWindowAsrConfig config);
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    // Forgets the source's stream and cancels it, so its loop stops with it.
    void removeStream(AudioSource source);
    Streams activeStreams() const;

    // The source's engine; a new one of `variant`, its models loaded, when it has none (another
    // variant asked for later still gets the one it has). Throws the engine's load error and
    // keeps nothing then, or SlidingWindowAsrError::modelsNotLoaded when a cleanup came while it
    // loaded.
    std::shared_ptr<StreamingAsrManager> createEngine(AudioSource source, StreamingModelVariant variant);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    // Forgets the source's engine; it is neither reset nor cleaned up.
    void removeEngine(AudioSource source);

    // Cancels every stream and resets every engine (a failing reset is logged and passed over),
    // then forgets them all and the models.
    void cleanup();

private:
    class SourceClaim;  // a source's stream start or engine load under way

    bool modelsLoaded() const;
    void resetEngine(StreamingAsrManager& engine, AudioSource source);

    AppLogger logger_{"SlidingWindowSession"};
    const EngineFactory makeEngine_;
    mutable std::mutex state_;  // guards what follows; never held while anything loads
    std::condition_variable settled_;  // a load, stream start or engine load finished
    std::optional<AsrModels> loadedModels_;
    bool modelsLoading_ = false;
    std::uint64_t cleanups_ = 0;  // what started loading before a cleanup is let go
    std::set<AudioSource> streamsStarting_;
    std::set<AudioSource> enginesLoading_;
    Streams streams_;
    Engines engines_;
};

}  // namespace velomir

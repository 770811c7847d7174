#pragma once
// Several live sources (the microphone, the system output) on one loaded transducer model set.
// Per source the session keeps at most one sliding-window stream, all of them on the same v3
// models (downloaded and loaded once, on the first stream or initializeModels()), and apart from
// that at most one streaming engine of the catalogue, each loading its own models. Asking twice
// for a source's stream or engine returns the one it has, with a warning; cleanup() cancels the
// streams, resets the engines and forgets them and the models, so the next stream loads again.
//
// Threads: the calls that wait (initializeModels, createStream, createEngine, cleanup) run one at
// a time, so a second request for a source waits for the first and gets its object; the lookups
// and removals only take the maps' lock and never wait for a load. Nothing is called out to with
// a lock of the maps held. Logs under "SlidingWindowSession".
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/Streaming/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/StreamingModelVariant.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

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
    // they are loaded. Throws the download's or the load's error and keeps no models then.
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
    // keeps nothing then.
    std::shared_ptr<StreamingAsrManager> createEngine(AudioSource source, StreamingModelVariant variant);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    // Forgets the source's engine; it is neither reset nor cleaned up.
    void removeEngine(AudioSource source);

    // Cancels every stream and resets every engine (a failing reset is logged and passed over),
    // then forgets them all and the models.
    void cleanup();

private:
    bool modelsLoaded() const;

    AppLogger logger_{"SlidingWindowSession"};
    const EngineFactory makeEngine_;
    std::mutex waitingCalls_;  // one load, stream start, engine load or cleanup at a time
    mutable std::mutex state_;
    std::optional<AsrModels> loadedModels_;
    Streams streams_;
    Engines engines_;
};

}  // namespace velomir

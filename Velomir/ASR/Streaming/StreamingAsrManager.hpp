#pragma once
// The one interface of the package's streaming recognizers, so that a caller (or the catalogue
// of streaming models) drives any of them the same way: load the models, push audio, let the
// buffered audio be processed, read the running transcript, finish, reset, clean up. Three
// small provider interfaces expose what only some recognizers know per token: its time, its
// raw piece, and the times of confirmed ends of utterance.
//
// Every implementation serializes its own calls (each public call holds the object's lock for
// its whole length) and calls the partial callback with no lock held; the callback may be
// called from any thread. The calls that run models block until they are done.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace avfoundation {
class AVAudioPCMBuffer;
}

namespace velomir {

// Hears the whole transcript so far (not only what is new).
using StreamingTranscriptCallback = std::function<void(const std::string& transcript)>;

class StreamingAsrManager {
public:
    virtual ~StreamingAsrManager() = default;

    // The model's name for people ("Parakeet EOU 120M (630ms)").
    virtual std::string displayName() const = 0;
    // Fetches the default model set into the package's model cache when needed, then loads it.
    virtual void loadModels() = 0;
    // Loads the model set in `from` as it stands; nothing is fetched.
    virtual void loadModels(const std::filesystem::path& from) = 0;
    // Converts the buffer to 16 kHz mono float and appends it, without processing it; the
    // converter's error leaves the buffer as it was. Needs no model.
    virtual void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer) = 0;
    // Processes every complete chunk of the buffered audio.
    virtual void processBufferedAudio() = 0;
    // Processes what is left and returns the final transcript.
    virtual std::string finish() = 0;
    // Starts a new stream on the loaded models.
    virtual void reset() = 0;
    // Resets and releases the models.
    virtual void cleanup() = 0;
    virtual void setPartialCallback(StreamingTranscriptCallback callback) = 0;
    // The transcript so far; empty while no tokenizer is loaded.
    virtual std::string currentTranscript() const = 0;
};

class StreamingAsrTokenTimestampProvider {
public:
    virtual ~StreamingAsrTokenTimestampProvider() = default;
    // One time in milliseconds per decoded token, in token order.
    virtual std::vector<std::int64_t> tokenTimestampsMs() const = 0;
};

class StreamingAsrRawTokenProvider {
public:
    virtual ~StreamingAsrRawTokenProvider() = default;
    // The vocabulary piece of each decoded token, in token order.
    virtual std::vector<std::string> rawTokenStrings() const = 0;
};

class StreamingAsrEouProvider {
public:
    virtual ~StreamingAsrEouProvider() = default;
    // The times in milliseconds of the confirmed ends of utterance.
    virtual std::vector<std::int64_t> eouTimestampsMs() const = 0;
};

}  // namespace velomir

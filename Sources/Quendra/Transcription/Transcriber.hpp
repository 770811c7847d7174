#pragma once
// The application's door to speech recognition: one recognizer for one model version, loaded on
// first need, turning 16 kHz mono samples into trimmed text with its HeardScores. Every call
// blocks. Any number of threads may call at once: they all wait on the same load, so a model is
// fetched and installed once; recognitions share the recognizer (which serializes its own
// calls) but each gets a fresh decoder state. A failed load leaves nothing behind, and the next
// call starts a new one; a loaded recognizer stays for the life of the transcriber.
#include "Sources/Quendra/Transcription/HeardScores.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadObserver.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velomir {
class AsrManager;
struct AsrModels;
class RecordingChunks;
}  // namespace velomir

namespace quendra {

// The version's models fetched through the model sources (our copy, then the public hub) into
// the package's cache and loaded; logged as "speech model (<display name>)", the name `download`
// sees its reports under.
velomir::AsrModels loadSpeechModels(velomir::AsrModelVersion version, const ModelDownloadObserver& download = {});

class Transcriber {
public:
    // Where the models come from; loadSpeechModels unless a test or tool gives its own.
    using ModelLoader = std::function<velomir::AsrModels(velomir::AsrModelVersion)>;

    // Nothing loads here. An empty loader means loadSpeechModels.
    explicit Transcriber(velomir::AsrModelVersion version, ModelLoader loader = {});
    ~Transcriber();
    Transcriber(const Transcriber&) = delete;
    Transcriber& operator=(const Transcriber&) = delete;

    velomir::AsrModelVersion version() const noexcept { return version_; }

    // Returns at once when loaded; throws the download's or load's error unchanged.
    void load();
    // One recognition of one second of silence, so the first dictation does not pay the
    // model's first-run cost; never fails.
    void warmUp();
    std::string transcribe(const std::vector<float>& samples);
    // The text without surrounding white space and line breaks, and the scores of the result
    // as it came (present whenever a recognition ran).
    std::pair<std::string, std::optional<HeardScores>> transcribeScored(const std::vector<float>& samples);

    // The dictation being recorded. Once the recognizer is loaded, the chunks of the recording
    // that are complete before it ends are decoded while it goes on (velomir::RecordingChunks), and
    // a recognition after its end of more than one piece (6.96 s, velomir::ChunkProcessor), or
    // while it goes on of more than one window, takes those that are its own, so only the rest is
    // left after the end. None of these loads anything; all are quick.
    void recordingStarted();
    // Whether handing over a recording of `recordedSamples` now lets a chunk be decoded.
    bool recordingWants(std::size_t recordedSamples) const;
    // The recording's samples from its start.
    void recordingHeard(std::vector<float> samples);
    // Whether a chunk is being decoded, or handed-over samples wait to be looked at.
    bool recordingBusy() const;
    // The recording ended; `discarded` when nothing will transcribe it, which stops the chunk
    // under way as well.
    void recordingEnded(bool discarded);

private:
    std::shared_ptr<velomir::AsrManager> recognizer();
    std::shared_ptr<velomir::AsrManager> makeRecognizer() const;

    const velomir::AsrModelVersion version_;
    const ModelLoader loader_;
    mutable std::mutex mutex_;
    std::shared_ptr<velomir::AsrManager> asr_;  // set once a load succeeded, never cleared
    std::shared_future<std::shared_ptr<velomir::AsrManager>> loading_;  // the load under way
    std::shared_ptr<velomir::RecordingChunks> recording_;  // made with the first recording after the load
    // From recordingStarted to recordingEnded: a recognition then of no more than a window is of
    // the recording heard so far or of its last seconds (the live checks'), decoded whole.
    bool recordingUnderWay_ = false;
};

}  // namespace quendra

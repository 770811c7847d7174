#pragma once
// The chunks of a recording still under way that are complete in the audio heard so far, decoded
// one at a time on a thread of their own while the recording goes on, as the chunked road will
// decode them once it has the whole recording: when the recording ends, only the chunks that
// reach past what was heard, and the merge, are left (ChunkProcessor::decodedAhead), the one at
// the end of the sound read at its own length (ChunkProcessor::lastChunkAtOwnLength), or its last
// piece once it is planned in pieces (ChunkProcessor::tailPieceSamples; a recording inside its
// first window is so once it is longer than a piece, from its start). A chunk or piece is
// complete once the audio reaches a frame past its end, the audio fixes its start and it does not
// reach the end of the sound: its start and its samples are then what the whole recording's plan
// gives, and the recognition call checks that they are (ChunkProcessor::sameWork) before it takes
// its tokens.
// Every call is quick and may come from any thread; the decoding thread is joined on destruction.
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/Cancellation.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velomir {

class ChunkRecognizer;

class RecordingChunks {
public:
    // Decodes on a peer of `recognizer` (the same loaded models); the recognizer must have its
    // models loaded and outlive this.
    explicit RecordingChunks(const ChunkRecognizer& recognizer);
    ~RecordingChunks();
    RecordingChunks(const RecordingChunks&) = delete;
    RecordingChunks& operator=(const RecordingChunks&) = delete;

    // A new recording: what was decoded of the last one is dropped, and a chunk still being
    // decoded for it is thrown away.
    void begin();
    // Whether a recording of `recordedSamples` completes a chunk not decoded yet, so that handing
    // it over is worth its copy.
    bool wants(std::size_t recordedSamples) const;
    // The recording's samples from its start. Nothing is decoded after end().
    void heard(std::vector<float> samples);
    // The recording ended: no chunk starts any more. With `cancelled` the chunk under way stops
    // at its next check and is thrown away; otherwise it is kept when it finishes.
    void end(bool cancelled);
    // The chunks decoded so far; once the recording ended without being cancelled, after the
    // chunk under way, which is wanted then.
    std::shared_ptr<const ChunkProcessor::DecodedChunks> decoded();
    // Whether a chunk is being decoded now, or heard samples wait to be looked at.
    bool working() const;

private:
    void run();
    // The first complete chunk of `samples` not decoded yet, if any; sets wantedSamples_.
    std::optional<ChunkProcessor::ChunkTask> nextTask(const std::shared_ptr<const std::vector<float>>& samples);

    std::unique_ptr<ChunkRecognizer> peer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<const std::vector<float>> heard_;  // newest samples not yet planned
    std::shared_ptr<ChunkProcessor::DecodedChunks> decoded_ = std::make_shared<ChunkProcessor::DecodedChunks>();
    std::size_t wantedSamples_ = 0;
    std::uint64_t recording_ = 0;  // counts begin()
    bool ended_ = false, decoding_ = false, closing_ = false;
    foundation::CancellationToken chunkToken_;
    std::thread thread_;
};

}  // namespace velomir

#include "Velomir/ASR/Chunked/RecordingChunks.hpp"

#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/LeadingSilence.hpp"
#include "Velomir/ASR/Chunked/ChunkSignal.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <algorithm>

namespace velomir {

RecordingChunks::RecordingChunks(const ChunkRecognizer& recognizer)
    : peer_(recognizer.makePeer()), thread_([this] { run(); }) {}

RecordingChunks::~RecordingChunks() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        chunkToken_.cancel();
    }
    changed_.notify_all();
    thread_.join();
}

void RecordingChunks::begin() {
    std::lock_guard lock(mutex_);
    chunkToken_.cancel();  // a chunk of the last recording is no use any more
    ++recording_;
    heard_.reset();
    decoded_ = std::make_shared<ChunkProcessor::DecodedChunks>();
    wantedSamples_ = 0;
    ended_ = false;
}

bool RecordingChunks::wants(std::size_t recordedSamples) const {
    std::lock_guard lock(mutex_);
    // Planned as the recognition plans it: after the silence the recognizer hears first.
    recordedSamples += std::size_t(peer_->leadingSilenceSamples());
    return !ended_ && recordedSamples >= wantedSamples_ &&
           recordedSamples > std::size_t(ChunkProcessor::recordingTailPieceSamples);
}

void RecordingChunks::heard(std::vector<float> samples) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        const std::int64_t silence = peer_->leadingSilenceSamples();
        heard_ = std::make_shared<const std::vector<float>>(silence ? afterSilence(samples, silence) : std::move(samples));
    }
    changed_.notify_all();
}

void RecordingChunks::end(bool cancelled) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    heard_.reset();
    if (cancelled) chunkToken_.cancel();
}

std::shared_ptr<const ChunkProcessor::DecodedChunks> RecordingChunks::decoded() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ended_ || !decoding_ || chunkToken_.isCancelled(); });
    // Once the recording ended and nothing is being decoded, nothing is added to these any more
    // (the next recording starts a list of its own): they are handed over without a copy.
    if (ended_ && !decoding_) return decoded_;
    return std::make_shared<const ChunkProcessor::DecodedChunks>(*decoded_);
}

bool RecordingChunks::working() const {
    std::lock_guard lock(mutex_);
    return decoding_ || (heard_ && !ended_);
}

std::optional<ChunkProcessor::ChunkTask> RecordingChunks::nextTask(const std::shared_ptr<const std::vector<float>>& samples) {
    ChunkProcessor processor;
    processor.sampleSource = std::make_shared<ArrayAudioSampleSource>(*samples);
    processor.totalSamples = int64_t(samples->size());
    processor.lastChunkAtOwnLength = true;  // as the recognition call after the end plans it
    processor.tailPieceSamples = ChunkProcessor::recordingTailPieceSamples;
    if (!processor.plansChunks(*peer_)) {
        wantedSamples_ = SIZE_MAX;  // that road decodes only once it has everything
        return std::nullopt;
    }
    const auto plan = processor.plannedChunks(*peer_);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const auto& planned = plan[i];
        if (planned.isLastChunk || planned.nominalEnd + chunked::frameSamples > processor.totalSamples ||
            planned.startSettledBy > processor.totalSamples) {
            // Until the audio fixes it, more audio may move this chunk's start back towards the one
            // before, no nearer than a frame after it (a piece's with the start of its chunk).
            std::size_t before = i;
            while (before > 0 && plan[before - 1].chunkStart == planned.chunkStart) --before;
            const int64_t earliestStart =
                before == 0 || planned.startSettledBy <= processor.totalSamples
                    ? planned.chunkStart
                    : std::min(planned.chunkStart, plan[before - 1].globalStartSample + chunked::frameSamples);
            int64_t wanted = std::min(planned.nominalEnd, earliestStart + (planned.nominalEnd - planned.chunkStart));
            // A last chunk still whole may be cut in pieces, the first complete once its start is fixed.
            if (planned.isLastChunk && planned.globalStartSample == planned.chunkStart && i + 1 == plan.size())
                wanted = std::min(wanted, std::max(planned.startSettledBy - chunked::frameSamples,
                                                   earliestStart + processor.tailPieceSamples));
            wantedSamples_ = std::size_t(wanted + chunked::frameSamples);
            return std::nullopt;
        }
        auto task = processor.taskOf(planned, int(i), peer_->decoderLayerCount(), std::nullopt);
        bool done = false;
        for (const auto& decoded : *decoded_) done = done || ChunkProcessor::sameWork(decoded.task, task);
        if (!done) return task;
    }
    wantedSamples_ = samples->size() + 1;
    return std::nullopt;
}

void RecordingChunks::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || (heard_ && !ended_); });
        if (closing_) return;
        const auto samples = heard_;
        const std::uint64_t recording = recording_;
        auto task = nextTask(samples);
        if (!task) {
            if (heard_ == samples) heard_.reset();  // nothing more until more is heard
            continue;
        }
        decoding_ = true;
        chunkToken_ = foundation::CancellationToken();
        const foundation::CancellationToken token = chunkToken_;
        lock.unlock();
        std::optional<std::vector<ChunkToken>> tokens;
        try {
            const foundation::CancellationScope scope(token);
            tokens = ChunkProcessor::transcribeChunkTask(*task, *peer_).tokens;
        } catch (const std::exception&) {
            // Cancelled, or failed: the recognition call decodes the chunk itself.
        }
        lock.lock();
        decoding_ = false;
        if (tokens && recording == recording_ && !token.isCancelled())
            decoded_->push_back({std::move(*task), std::move(*tokens)});
        changed_.notify_all();
    }
}

}  // namespace velomir

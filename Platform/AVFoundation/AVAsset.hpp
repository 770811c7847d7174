#pragma once
// A media file (audio or video) as an asset whose sound can be read, and a reader that mixes all
// of its audio tracks into one channel at a chosen rate. FFmpeg reads local files only; no network
// protocol is ever reached.
#include <filesystem>
#include <memory>
#include <vector>

namespace avfoundation {

class AVAsset {
public:
    // Throws foundation::Error (POSIX) when the path is missing, unreadable or not a file. A file
    // FFmpeg cannot read as media opens as an unreadable asset without tracks.
    explicit AVAsset(const std::filesystem::path& url);
    ~AVAsset();
    AVAsset(const AVAsset&) = delete;
    AVAsset& operator=(const AVAsset&) = delete;

    const std::filesystem::path& url() const noexcept { return url_; }
    bool isReadable() const noexcept { return readable_; }
    size_t audioTrackCount() const noexcept { return audioTracks_; }
    // Seconds as the container states them; 0 when unknown.
    double duration() const noexcept { return duration_; }

private:
    std::filesystem::path url_;
    bool readable_ = false;
    size_t audioTracks_ = 0;
    double duration_ = 0;
};

// Decodes every audio track of an asset, turns each into one channel (the average of its
// channels) at `sampleRate`, and mixes the tracks by adding them, sample for sample from each
// track's first sample. A track that ends early adds silence.
class AVAssetAudioMixReader {
public:
    AVAssetAudioMixReader(const AVAsset& asset, int sampleRate);
    ~AVAssetAudioMixReader();
    AVAssetAudioMixReader(const AVAssetAudioMixReader&) = delete;
    AVAssetAudioMixReader& operator=(const AVAssetAudioMixReader&) = delete;

    // False when reading cannot start: the asset is unreadable, has no audio track, or a track's
    // audio has no decoder here. Throws foundation::Error with 'fmt?' (unsupportedDataFormat of
    // AVAudioFile.hpp) for a track whose sample rate is outside the range files are read at.
    bool startReading();

    // The next block of mixed samples (at most about `maximumFrames`); empty once the asset has
    // ended. Throws foundation::Error for damaged data.
    std::vector<float> copyNextSamples(size_t maximumFrames = 16384);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace avfoundation

// The conversion step of file transcription: any audio or video file to one 16 kHz float channel
// on disk, streamed one block at a time so a long file never sits in memory.
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Platform/AVFoundation/AVAsset.hpp"
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Cancellation.hpp"

#include <algorithm>

namespace quendra::FileTranscription {

namespace {

constexpr int sampleRate = 16000;

std::string lowercasedExtension(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return foundation::asciiLowercased(extension);
}

}  // namespace

double convert(const std::filesystem::path& input, const std::filesystem::path& output,
               const std::function<void(double)>& progress) {
    avfoundation::AVAsset asset(input);
    if (asset.audioTrackCount() == 0) {
        if (asset.isReadable()) throw Failure::noAudio();
        // The asset has checked that this is a regular file it can open.
        std::error_code sizeError;
        if (std::filesystem::file_size(input, sizeError) == 0 && !sizeError) throw Failure::empty();
        throw Failure::notMedia();
    }
    const double duration = asset.duration();
    avfoundation::AVAssetAudioMixReader reader(asset, sampleRate);
    if (!reader.startReading()) throw Failure::unreadable(lowercasedExtension(input));

    avfoundation::WAVFileWriter writer(output, sampleRate, 1, avfoundation::WAVFileWriter::SampleFormat::float32,
                                       avfoundation::WAVFileWriter::FileType::caf, true);
    int64_t total = 0;
    for (;;) {
        foundation::checkCancellation();
        const std::vector<float> block = reader.copyNextSamples();
        if (block.empty()) break;
        writer.write(block);
        total += int64_t(block.size());
        if (duration > 0 && progress) progress(std::min(double(total) / sampleRate / duration, 1.0));
    }
    writer.close();
    if (total < 1) throw Failure::noAudio();
    return double(total) / sampleRate;
}

}  // namespace quendra::FileTranscription

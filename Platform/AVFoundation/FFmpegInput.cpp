/*
 * Opens local audio files through FFmpeg and turns failures into foundation::Error values whose
 * message names the file. The error builders only return the error, while checkSampleRate and
 * openContainer throw it themselves. All FFmpeg calls go through library(), so the first one may
 * load FFmpeg, or throw when that fails.
 */
#include "Platform/AVFoundation/FFmpegInput.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/RIFFDataSize.hpp"

#include "Platform/AVFoundation/FFmpegLibrary.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <cerrno>
#include <unistd.h>

namespace avfoundation::ffmpeg {

namespace {

// The message shows only the file's name; the full path travels beside it in the error.
foundation::Error fileError(long code, const std::filesystem::path& path, const std::string& why) {
    return foundation::Error(kOSStatusErrorDomain, code,
                             "The audio file \u201C" + path.filename().string() + "\u201D " + why, path);
}

}  // namespace

std::string errorText(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg::library().av_strerror(status, text, sizeof text);
    return text;
}

foundation::Error unsupported(const std::filesystem::path& path, const std::string& detail) {
    return fileError(AudioFileErrorCode::unsupportedFileType, path,
                     "couldn\u2019t be opened because it isn\u2019t in a supported audio format (" + detail + ").");
}

foundation::Error damaged(const std::filesystem::path& path, const std::string& detail) {
    return fileError(AudioFileErrorCode::invalidFile, path, "is damaged (" + detail + ").");
}

// Both limits are themselves accepted.
void checkSampleRate(const std::filesystem::path& path, int sampleRate) {
    if (sampleRate >= minimumFileSampleRate && sampleRate <= maximumFileSampleRate) return;
    throw fileError(AudioFileErrorCode::unsupportedDataFormat, path,
                    "has a sample rate of " + std::to_string(sampleRate) + " Hz; only " +
                        std::to_string(minimumFileSampleRate) + " to " + std::to_string(maximumFileSampleRate) +
                        " Hz can be read.");
}

// FFmpeg reports 0 exact bits for codecs without a fixed sample size, so compressed audio inside a
// WAV is ruled out here. The path is consulted last, after the two tests that need only the open
// container.
bool shortLastPacketIsTheEnd(const AVFormatContext* container, const AVCodecParameters* parameters,
                             const std::filesystem::path& path) {
    return ffmpeg::library().av_get_exact_bits_per_sample(parameters->codec_id) > 0 && std::string(container->iformat->name) == "wav" &&
           hasOpenRIFFDataSize(path);
}

void checkReadableFile(const std::filesystem::path& path) { foundation::checkRegularFile(path); }

AVFormatContext* openContainer(const std::filesystem::path& path) {
    // Failures reach the caller as errors; FFmpeg's own console chatter would only add noise.
    static const bool quiet = (ffmpeg::library().av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    AVDictionary* options = nullptr;
    // FFmpeg hands the whitelist on to whatever the container itself opens, so a file that refers
    // to others is held to local files too.
    ffmpeg::library().av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    // The "file:" prefix keeps a name containing a colon from being read as a protocol.
    const std::string address = "file:" + std::filesystem::absolute(path).string();
    int status = ffmpeg::library().avformat_open_input(&context, address.c_str(), nullptr, &options);
    // avformat_open_input leaves the options it didn't use in the dictionary, so it is freed
    // before the status is looked at, on success and failure alike.
    ffmpeg::library().av_dict_free(&options);
    // A failed open has already freed the context, so there is nothing to close on this path.
    if (status < 0) throw unsupported(path, errorText(status));
    status = ffmpeg::library().avformat_find_stream_info(context, nullptr);
    if (status < 0) {
        // From the successful open on, the context is owned here and must be closed before
        // throwing; only the normal return passes it to the caller.
        ffmpeg::library().avformat_close_input(&context);
        throw unsupported(path, errorText(status));
    }
    return context;
}

}  // namespace avfoundation::ffmpeg

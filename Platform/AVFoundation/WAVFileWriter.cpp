/*
 * Opens a libsndfile handle in the constructor, feeds it interleaved floats, and gives it up in
 * close() or else in the destructor. The handle in file_ is the state the methods share: null
 * means closed, and a write after that throws. libsndfile converts the floats to the sample format
 * chosen at opening.
 */
#include "Platform/AVFoundation/WAVFileWriter.hpp"

#include "Platform/Foundation/Error.hpp"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <sndfile.h>

namespace avfoundation {

namespace {

// With a null `file`, sf_strerror() gives the library's last error outside any handle, which is
// where a failed open leaves its reason.
foundation::Error writeError(const std::filesystem::path& path, SNDFILE* file) {
    return foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileWriteUnknown,
                             "Cannot write the audio file " + path.string() + ": " + sf_strerror(file), path);
}

}  // namespace

WAVFileWriter::WAVFileWriter(const std::filesystem::path& path, double sampleRate, uint32_t channelCount,
                             SampleFormat sampleFormat, FileType fileType, bool createExclusively)
    : path_(path), channelCount_(channelCount) {
    // NaN passes both range comparisons, so isfinite() has to catch it. The upper bound keeps the
    // int conversion below defined; a fraction is cut off, 44100.5 becoming 44100.
    if (channelCount == 0 || !std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > INT32_MAX)
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileWriteUnknown,
                                "Cannot write a WAV file without channels or a valid sample rate", path);
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = int(channelCount);
    info.format = (fileType == FileType::wav ? SF_FORMAT_WAV : SF_FORMAT_CAF) |
                  (sampleFormat == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* file = nullptr;
    if (createExclusively) {
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) throw foundation::Error::posix(errno, "Cannot create " + path.string(), path);
        // SF_TRUE hands the descriptor over: sf_close() closes it along with the handle.
        file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
        if (!file) {
            ::close(descriptor);
            ::unlink(path.c_str());
        }
    } else {
        file = sf_open(path.c_str(), SFM_WRITE, &info);
    }
    if (!file) throw writeError(path, nullptr);
    // libsndfile adds a PEAK chunk to float files, stamped with the time of writing: without it the
    // bytes depend on the samples alone, so a file written twice is the same file.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Stored after the last throw, as no destructor runs for a constructor that throws.
    file_ = file;
}

WAVFileWriter::~WAVFileWriter() {
    // A failure is dropped here because a destructor must not throw; callers who need to know call
    // close() first.
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

void WAVFileWriter::write(std::span<const float> interleaved) {
    auto* file = static_cast<SNDFILE*>(file_);
    // For two channels 6 samples are 3 frames, while 5 samples throw before anything is written.
    if (!file || interleaved.size() % channelCount_ != 0) throw writeError(path_, file);
    const sf_count_t frames = sf_count_t(interleaved.size() / channelCount_);
    if (sf_writef_float(file, interleaved.data(), frames) != frames) throw writeError(path_, file);
}

void WAVFileWriter::close() {
    auto* file = static_cast<SNDFILE*>(file_);
    // Cleared before sf_close(), which ends the handle: if the throw below happens, the destructor
    // does not close it again, and a second close() does nothing.
    file_ = nullptr;
    if (file && sf_close(file) != 0) throw writeError(path_, nullptr);
}

}  // namespace avfoundation

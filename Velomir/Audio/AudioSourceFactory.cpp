/*
 * Turns an audio file into mono float samples at a requested rate, kept in a temporary file that
 * is then mapped, so only one block of input and one of output is held in memory during
 * conversion, whatever the recording's length. The converter drives the reading: each convert call
 * asks a callback for input, and what it produces is appended to the file. The order is convert,
 * flush and close, map, and only then give up automatic deletion, after which the returned
 * source's holder must call cleanup(). Failures derived from std::exception reach the caller as
 * AudioSourceError.
 */
#include "Velomir/Audio/AudioSourceFactory.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/AVFoundation/AVAudioConverter.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Audio/DecimalText.hpp"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace velomir {

using avfoundation::AVAudioConverter;
using avfoundation::AVAudioConverterInputStatus;
using avfoundation::AVAudioConverterOutputStatus;
using avfoundation::AVAudioFormat;
using avfoundation::AVAudioPCMBuffer;

namespace {

// Sets both the most frames one read asks for and the input buffer's capacity; the output buffer
// is sized from it too, so the two stay in step.
constexpr uint32_t inputBlockFrames = 16384;

// Turns a null result from make into an exception, so callers can use the buffer unchecked. The
// fuzz test looks for the words "Failed to allocate" to tell memory exhaustion from a refused
// file, so keep them in the message.
std::unique_ptr<AVAudioPCMBuffer> makeBuffer(const AVAudioFormat& format, uint32_t capacity, const char* name) {
    auto buffer = AVAudioPCMBuffer::make(format, capacity);
    if (!buffer)
        throw AudioSourceError::processingFailed(std::string("Failed to allocate ") + name + " buffer (" +
                                                 std::to_string(capacity) + " frames)");
    return buffer;
}

// Loops because write may take fewer bytes than asked: of 5462 floats, 21848 bytes, a first call
// that takes 16384 leaves 5464 for the next. An interrupted call is simply repeated. The floats go
// out raw in native byte order, the layout the mapped source reads.
void writeAll(int descriptor, const float* samples, size_t count, const std::filesystem::path& path) {
    auto* bytes = reinterpret_cast<const char*>(samples);
    size_t left = count * sizeof(float);
    while (left > 0) {
        ssize_t written = ::write(descriptor, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) throw foundation::Error::posix(errno, "Cannot write " + path.string(), path);
        bytes += written;
        left -= size_t(written);
    }
}

// The temporary sample file: owned by the conversion until it hands the file to the source.
// Until then every way out closes the handle and removes the file.
class TemporarySampleFile {
public:
    explicit TemporarySampleFile(std::filesystem::path path) : path_(std::move(path)) {
        // Exclusive and private: never follow or reuse a file someone else put there.
        descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A throwing constructor means the destructor never runs, so a file that already stood at
        // this path is not unlinked.
        if (descriptor_ < 0)
            throw AudioSourceError::processingFailed("Failed to create temporary audio buffer at " + path_.string());
    }
    ~TemporarySampleFile() {
        closeQuietly();
        if (!kept_) ::unlink(path_.c_str());
    }
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }

    // Gives up the descriptor before calling close, so that the destructor does not close it a
    // second time if close fails; by then the number may belong to another open file.
    void flushAndClose() {
        if (::fsync(descriptor_) != 0) throw foundation::Error::posix(errno, "Cannot flush " + path_.string(), path_);
        int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0) throw foundation::Error::posix(errno, "Cannot close " + path_.string(), path_);
    }
    // Call only once another owner is ready to delete the file: from here on the destructor leaves
    // it on disk.
    void keep() { kept_ = true; }

private:
    void closeQuietly() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool kept_ = false;
};

// Pulls the whole file through the converter into the sample file; returns the frames written.
int64_t convertInBlocks(avfoundation::AVAudioFile& file, AVAudioConverter& converter, const AVAudioFormat& target,
                        const TemporarySampleFile& output) {
    auto input = makeBuffer(file.processingFormat(), inputBlockFrames, "input");
    // Output room for one full input block, rounded up: 48000 Hz to 16000 Hz gives 16384 / 3 =
    // 5461.33, so 5462 frames. The cap keeps the cast to uint32_t in range for huge ratios, and
    // 1024 is the least ever used.
    double wanted = std::ceil(target.sampleRate() * inputBlockFrames / file.processingFormat().sampleRate());
    uint32_t outputCapacity = wanted >= 4294967295.0 ? UINT32_MAX : uint32_t(wanted);
    if (outputCapacity <= 1024) outputCapacity = 1024;
    auto converted = makeBuffer(target, outputCapacity, "output");

    std::mutex endLock, errorLock;
    bool inputEnded = false;
    std::optional<foundation::Error> readError;
    // Called back from inside convert whenever it wants input. The same buffer is refilled on each
    // call, and the requested packet count is ignored. Once the end has been reported, later calls
    // repeat it without touching the file.
    auto inputBlock = [&](uint32_t, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
        {
            std::lock_guard guard(endLock);
            if (inputEnded) {
                status = AVAudioConverterInputStatus::endOfStream;
                return nullptr;
            }
        }
        // A position past the length counts as nothing left. A file of 40000 frames is read as
        // 16384, 16384 and 7232, and the next call finds 0 and ends the stream.
        const int64_t remaining = std::clamp<int64_t>(file.length() - file.framePosition(), 0, UINT32_MAX);
        const auto frames = uint32_t(std::min<int64_t>(inputBlockFrames, remaining));
        input->setFrameLength(0);
        if (frames > 0) {
            try {
                file.read(*input, frames);
            } catch (const foundation::Error& error) {
                std::lock_guard guard(errorLock);
                // The error is stored rather than thrown through the converter. The zero length
                // makes the code below report end of stream, and the outer loop raises the stored
                // error once convert returns.
                readError = error;
                input->setFrameLength(0);
            }
        }
        if (input->frameLength() > 0) {
            status = AVAudioConverterInputStatus::haveData;
            return input.get();
        }
        std::lock_guard guard(endLock);
        inputEnded = true;
        status = AVAudioConverterInputStatus::endOfStream;
        return nullptr;
    };

    int64_t total = 0;
    for (;;) {
        // Cleared on each round so that the length read below counts this call's frames alone.
        converted->setFrameLength(0);
        std::optional<foundation::Error> conversionError;
        auto status = converter.convert(*converted, conversionError, inputBlock);
        if (status == AVAudioConverterOutputStatus::error)
            throw AudioSourceError::processingFailed(
                "Audio conversion failed: " + (conversionError ? conversionError->localizedDescription() : "Unknown error"));
        {
            // Checked before writing, since a failed read looks like a normal end to the converter
            // and would otherwise pass as a shorter recording.
            std::lock_guard guard(errorLock);
            if (readError)
                throw AudioSourceError::processingFailed("Failed while reading audio: " + readError->localizedDescription());
        }
        if (const uint32_t n = converted->frameLength(); n > 0) {
            const float* const* channels = converted->floatChannelData();
            if (!channels) throw AudioSourceError::processingFailed("Missing channel data during conversion");
            writeAll(output.descriptor(), channels[0], n, output.path());
            total += n;
        }
        // Tested after the write because the call that reports the end may also deliver the last
        // frames.
        if (status == AVAudioConverterOutputStatus::endOfStream) return total;
    }
}

}  // namespace

std::pair<DiskBackedAudioSampleSource, double> AudioSourceFactory::makeDiskBackedSource(
    const std::filesystem::path& url, int64_t targetSampleRate) const {
    const auto start = std::chrono::steady_clock::now();
    try {
        avfoundation::AVAudioFile file(url);
        const AVAudioFormat& inputFormat = file.processingFormat();
        auto target = AVAudioFormat::standard(double(targetSampleRate), 1);
        if (!target)
            throw AudioSourceError::processingFailed("Unsupported target sample rate " + std::to_string(targetSampleRate));

        TemporarySampleFile sampleFile(foundation::Folders::temporary() /
                                       ("velomir-streaming-" + foundation::UUID().uuidString() + ".raw"));
        auto converter = AVAudioConverter::make(inputFormat, *target);
        if (!converter)
            throw AudioSourceError::processingFailed("Unsupported audio format " + inputFormat.description() +
                                                     "; failed to create converter");
        // The target has one channel, so a file with several needs them mixed together.
        converter->setDownmix(true);
        logger_.debug("Streaming conversion " + decimalWithFraction(inputFormat.sampleRate()) + "Hz\u00D7" +
                      std::to_string(inputFormat.channelCount()) + "ch \u2192 " +
                      decimalWithFraction(target->sampleRate()) + "Hz\u00D7" +
                      std::to_string(target->channelCount()) + "ch");

        int64_t framesWritten = 0;
        try {
            framesWritten = convertInBlocks(file, *converter, *target, sampleFile);
        } catch (const std::exception& error) {
            // Logged here and rethrown with its type intact: an AudioSourceError then passes the
            // outer handlers unchanged, while a write error is wrapped there.
            logger_.error(std::string("Streaming conversion failed before file mapping: ") + error.what());
            throw;
        }
        sampleFile.flushAndClose();
        struct stat info {};
        // The size serves the log only, so a failing stat does not stop the conversion.
        if (::stat(sampleFile.path().c_str(), &info) == 0)
            logger_.debug("Streaming audio temp file size=" + std::to_string(info.st_size) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(framesWritten));

        DiskBackedAudioSampleSource source(foundation::MappedData::map(sampleFile.path()), sampleFile.path());
        // Comes after the mapping so that a throw from map still removes the file.
        sampleFile.keep();
        // The mapped count is the file size divided by 4, so 1000 frames should give 4000 bytes. A
        // difference is only logged, and the source goes by its own count.
        if (source.sampleCount() != framesWritten)
            logger_.warning("Mapped sample count mismatch (reported=" + std::to_string(source.sampleCount()) +
                            ", tracked=" + std::to_string(framesWritten) + "); continuing");
        const double seconds = foundation::secondsSince(start);
        return {std::move(source), seconds};
    } catch (const AudioSourceError&) {
        // This handler must precede the general one, which would also match and put a second
        // prefix on the message.
        throw;
    } catch (const std::exception& error) {
        // The original text is kept in the new message; the fuzz test searches it for "bad_alloc".
        const std::string description = error.what();
        logger_.error("Streaming audio source creation failed: " + description);
        throw AudioSourceError::processingFailed("Streaming audio source creation failed: " + description);
    }
}

}  // namespace velomir

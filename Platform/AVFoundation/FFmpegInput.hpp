#pragma once
// What every FFmpeg-backed reader of this folder shares: opening a local file (the "file"
// protocol only, so no name ever reaches the network), and the errors that name the file.
#include "Platform/Foundation/Error.hpp"

#include <filesystem>
#include <string>

struct AVCodecParameters;
struct AVFormatContext;

namespace avfoundation::ffmpeg {

std::string errorText(int status);

// Not audio (or no readable audio track): kOSStatusErrorDomain 'typ?'.
foundation::Error unsupported(const std::filesystem::path& path, const std::string& detail);
// Damaged or truncated data: kOSStatusErrorDomain 'dta?'.
foundation::Error damaged(const std::filesystem::path& path, const std::string& detail);

// Throws unsupportedDataFormat ('fmt?') for a rate outside the range files are read at.
void checkSampleRate(const std::filesystem::path& path, int sampleRate);

// Whether a packet of this stream that FFmpeg marks corrupt is only the short last one of an
// uncompressed WAV whose writer left the data size open (ffmpeg writing to a pipe, recorders
// that stream): such a file ends where its bytes end. Any other corrupt packet is damage.
bool shortLastPacketIsTheEnd(const AVFormatContext* container, const AVCodecParameters* parameters,
                             const std::filesystem::path& path);

// Fails with the system's own error when the path is missing, unreadable or a folder, and with
// one naming what it is ("a character device", "a pipe", ...) for any other file that is not a
// regular file.
void checkReadableFile(const std::filesystem::path& path);

// The container with its stream information; throws `unsupported` when FFmpeg cannot read it.
// Close with avformat_close_input.
AVFormatContext* openContainer(const std::filesystem::path& path);

}  // namespace avfoundation::ffmpeg

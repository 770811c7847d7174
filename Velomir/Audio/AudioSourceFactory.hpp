#pragma once
// Converts an audio file, block by block, into a temporary file of mono float samples at a
// target rate and maps it, so that long recordings never sit in memory whole. Blocking.
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <filesystem>
#include <utility>

namespace velomir {

class AudioSourceFactory {
public:
    AudioSourceFactory() : logger_("AudioSourceFactory") {}

    const AppLogger& logger() const noexcept { return logger_; }

    // The source and the seconds the whole operation took. The temporary file, private to the
    // user, is the caller's to remove with cleanup(); on failure none is left behind. Throws
    // AudioSourceError only.
    std::pair<DiskBackedAudioSampleSource, double> makeDiskBackedSource(const std::filesystem::path& url,
                                                                        int64_t targetSampleRate) const;

private:
    AppLogger logger_;
};

}  // namespace velomir

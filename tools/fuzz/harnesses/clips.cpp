// A reply clip as the read-aloud voice finds it in its clip folder: the samples of a clip whose
// size holds at least 0.1 s of whole 32-bit samples, exactly as stored, and nothing for any other.
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quendra::PocketRead;
    static const quendra::NaturalVoice::Pack pack{"english", "pocket", "alba", 0};
    static const std::filesystem::path folder = [] {
        const auto made = std::filesystem::temp_directory_path() / ("quendra-fuzz-clips-" + std::to_string(::getpid()));
        ::setenv("QUENDRA_CLIP_DIR", made.c_str(), 1);
        return made;
    }();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(clipURL(pack, "Reading."), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const auto clip = existingClip(pack, "Reading.");
    const bool valid = size >= kMinimumClipSamples * sizeof(float) && size % sizeof(float) == 0;
    if (clip.has_value() != valid) std::abort();
    if (clip && (clip->size() * sizeof(float) != size || std::memcmp(clip->data(), data, size) != 0)) std::abort();
    if ((openingCue(pack) == "clip") != valid) std::abort();
    return 0;
}

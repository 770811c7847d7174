#pragma once
// A natural voice's pack (one language, one voice, spoken by one engine of the speech package's
// synthesizer factory) and what Read Aloud keeps for each engine's packs, keyed by the engine's
// factory name: where its packs live under the packs root, whether one is installed, its size on
// disk, its download and removal, and what the engine is made with. `voicePackStore(engine)`
// gives the store of "pocket" (PocketPacks.hpp) or "kokoro" (KokoroPacks.hpp).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velomir {
struct SpeechSynthesizerConfig;
}

namespace quendra {

struct ModelSources;

struct VoicePack {
    std::string language;  // the key of every per-pack table
    std::string engine;    // the synthesizer factory's name of the engine that speaks it
    std::string voice;     // the engine's voice, given to it once, when it is made
    std::int64_t downloadBytes = 0;
    bool operator==(const VoicePack&) const = default;
};

class VoicePackStore {
public:
    virtual ~VoicePackStore() = default;
    // "Pocket", "Kokoro": the engine as the read's log lines name it.
    virtual std::string displayName() const = 0;
    virtual std::filesystem::path folder(const VoicePack& pack, const std::filesystem::path& root) const = 0;
    virtual bool isInstalled(const VoicePack& pack, const std::filesystem::path& root) const = 0;
    virtual std::int64_t bytesOnDisk(const VoicePack& pack, const std::filesystem::path& root) const = 0;
    // Fetches and checks what is missing ("Natural voice: <language>" through the model
    // sources); `progress` gets fractions 0...1. Blocks.
    virtual void download(const VoicePack& pack, const std::filesystem::path& root,
                          const std::function<void(double)>& progress, const ModelSources& sources) const = 0;
    // Removes the pack's folder, refusing a path outside the packs root.
    virtual void remove(const VoicePack& pack, const std::filesystem::path& root) const = 0;
    // Whether a voice given as a file can join the pack's set (addVoice).
    virtual bool takesVoiceFiles() const = 0;
    // Takes a voice file into the set and returns the voice's name.
    virtual std::string addVoice(const std::filesystem::path& root, const std::filesystem::path& file) const = 0;
    // The engine's own part of the factory's config for this pack (its folder, language, units),
    // and the note its load line ends with.
    virtual void configure(velomir::SpeechSynthesizerConfig& config, const VoicePack& pack,
                           const std::filesystem::path& root) const = 0;
    virtual std::string loadNote() const = 0;
};

// The store of the engine named `engine`; std::out_of_range "no voice packs for <engine>" for an
// engine Read Aloud keeps no packs of.
const VoicePackStore& voicePackStore(const std::string& engine);

// A file's size, a folder's regular files summed, nothing when missing.
std::optional<std::int64_t> sizeOnDisk(const std::filesystem::path& path);

}  // namespace quendra

#pragma once
// The natural voice's Kokoro pack: English read by the set the speech package makes from
// Kokoro's public ONNX export (kokoro-82m-onnx in the packs root's Models folder), installed once
// the set is complete with the voice's file; other voices join the set as the maker's voice
// files.
#include "Sources/Quendra/ReadAloud/VoicePack.hpp"

namespace quendra {

class KokoroPacks final : public VoicePackStore {
public:
    static constexpr const char* kDefaultVoice = "af_heart";
    // English in `voice`: the export's 325,535,729 bytes.
    static VoicePack english(const std::string& voice = kDefaultVoice);

    std::string displayName() const override { return "Kokoro"; }
    std::filesystem::path folder(const VoicePack& pack, const std::filesystem::path& root) const override;
    bool isInstalled(const VoicePack& pack, const std::filesystem::path& root) const override;
    std::int64_t bytesOnDisk(const VoicePack& pack, const std::filesystem::path& root) const override;
    // The export fetched from the public hub (our own copy is asked only as a mirror) and the set
    // made from it; KokoroAneError::voicePackMissing when the voice's file is not in it after.
    void download(const VoicePack& pack, const std::filesystem::path& root,
                  const std::function<void(double)>& progress, const ModelSources& sources) const override;
    // The set's folder with what was fetched for it.
    void remove(const VoicePack& pack, const std::filesystem::path& root) const override;
    bool takesVoiceFiles() const override { return true; }
    // KokoroAneError for a file that is not a voice, modelNotLoaded when the set is not here.
    std::string addVoice(const std::filesystem::path& root, const std::filesystem::path& file) const override;
    void configure(velomir::SpeechSynthesizerConfig& config, const VoicePack& pack,
                   const std::filesystem::path& root) const override;
    std::string loadNote() const override { return "kokoro"; }
};

}  // namespace quendra

#pragma once
// The StyleTTS2 engine's front door: English speech at 24 kHz in the voice of a short reference
// recording, from plain text, an IPA string, or token ids with a reference recording or a
// reference mel computed earlier. Plain text goes through the phonemizer (lexicon first, the
// shared G2P model for the rest), is cut into chunks of at most 255 characters at the chunker's
// breaks, and every chunk is spoken with the one reference mel of the request and the same seed,
// the results joined end to end. IPA and token ids are spoken in one pass (more than 256 tokens
// end in noBucketAvailable). initialize() downloads what is missing (the models, the G2P files,
// the lexicon) and loads everything; a lexicon that does not load leaves the phonemizer on the
// G2P model alone. Every call blocks; the state is guarded by one mutex that no model run holds.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2Constants.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2MelExtractor.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

class StyleTTS2ModelStore;
class StyleTTS2Synthesizer;
struct StyleTTS2Phonemizer;

class StyleTTS2Manager {
public:
    // No directory: ~/.cache/velomir/Models. Nothing is loaded yet.
    explicit StyleTTS2Manager(std::optional<std::filesystem::path> directory = std::nullopt,
                              coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all);
    ~StyleTTS2Manager();

    // A manager whose initialize() has succeeded; its errors are thrown.
    static std::unique_ptr<StyleTTS2Manager> make(std::optional<std::filesystem::path> directory = std::nullopt,
                                                  coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all);

    bool isInitialized();
    // Nothing when initialized. Throws the downloads' and loads' errors (StyleTTS2Error
    // downloadFailed, modelFileNotFound, corruptedModel; the G2P model's).
    void initialize();

    // Each throws StyleTTS2Error::notInitialized before initialize() and after unload(),
    // unsupportedReferenceAudio for a recording that does not read (or gives no frame), and the
    // phonemizer's and synthesizer's errors.
    std::vector<float> synthesize(const std::string& text, const std::filesystem::path& referenceAudio,
                                  std::uint64_t seed = 0, float alpha = StyleTTS2Constants::alpha,
                                  float beta = StyleTTS2Constants::beta);
    std::vector<float> synthesizeIPA(const std::string& ipa, const std::filesystem::path& referenceAudio,
                                     std::uint64_t seed = 0, float alpha = StyleTTS2Constants::alpha,
                                     float beta = StyleTTS2Constants::beta);
    std::vector<float> synthesize(std::span<const std::int32_t> tokens, const std::filesystem::path& referenceAudio,
                                  std::uint64_t seed = 0, float alpha = StyleTTS2Constants::alpha,
                                  float beta = StyleTTS2Constants::beta);
    std::vector<float> synthesize(std::span<const std::int32_t> tokens, std::span<const float> refMel, int refFrames,
                                  std::uint64_t seed = 0, float alpha = StyleTTS2Constants::alpha,
                                  float beta = StyleTTS2Constants::beta);
    // The recording's mel as the synthesis calls compute it (no frame check here).
    StyleTTS2MelExtractor::Mel referenceMel(const std::filesystem::path& referenceAudio);

    void unload();

private:
    struct Parts;
    std::shared_ptr<Parts> requireParts();
    StyleTTS2MelExtractor::Mel melOf(Parts& parts, const std::filesystem::path& referenceAudio, bool requireFrames);

    const AppLogger logger_{"StyleTTS2Manager"};
    const std::optional<std::filesystem::path> directory_;
    const coreml::MLComputeUnits computeUnits_;
    std::mutex mutex_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
    std::shared_ptr<Parts> parts_;  // phonemizer, mel extractor and synthesizer; present once initialized
};

}  // namespace velomir

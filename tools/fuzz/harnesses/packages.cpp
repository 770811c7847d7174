// Model packages, the speaker database and the voices, as they arrive from a download or a user:
// a package's Manifest.json (the model file it names must stay inside the package), its model
// description (the Core ML protobuf, with the program it holds), a file of known speakers, and
// the synthesizers' voice files: Kokoro voice packs (binary and JSON), Supertonic voice styles,
// Pocket voices and Chatterbox voices (safetensors). The first byte picks the reader, the rest
// is its file; a reader may refuse an input with its error only.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLPackage/MLPackage.hpp"
#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 8);
    if (!input) return 0;
    try {
        switch (input->reader) {
            case 0:
                (void)coreml::mlpackage::packageModelFile(
                    input->file("Manifest.json").parent_path());
                break;
            case 1: {
                const auto file = input->file("model.mlmodel");
                (void)coreml::mlpackage::readModelSpecification(file, file.parent_path());
                break;
            }
            case 2: (void)velomir::speakersFromJSON(input->text()); break;
            case 3: (void)velomir::KokoroAneVoicePack::load(input->file("af_heart.bin")).style(size); break;
            case 4: (void)velomir::KokoroAneVoicePack::fromJSON(input->text()); break;
            case 5: (void)velomir::Supertonic3VoiceStyle::load(input->file("M1.json")); break;
            case 6: (void)velomir::PocketTtsConstantsLoader::voiceCacheSnapshot({input->data, input->size}, "alba"); break;
            case 7: (void)velomir::ChatterboxTables::Voice(input->file("voice-default.safetensors")); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}

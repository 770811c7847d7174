// Model packages and the speaker database, as they arrive from a download or a user: a package's
// Manifest.json (the model file it names must stay inside the package), its model description
// (the Core ML protobuf, with the program it holds) and a file of known speakers. The first byte
// picks the reader, the rest is its file; a reader may refuse an input with its error only.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLPackage/MLPackage.hpp"
#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 3);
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
        }
    } catch (const std::exception&) {
    }
    return 0;
}

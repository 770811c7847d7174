// metadata.json: read to its schemas or refused with MLModelError.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

// Stores the input as a file, then also looks up the schema of the default function it names; an
// exception other than MLModelError escapes and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto metadata = coreml::mlprogram::readBundleMetadata(fuzzharness::asFile(data, size, "metadata.json"));
        metadata.schemaOf(metadata.defaultFunctionName);
    } catch (const coreml::MLModelError&) {
    }
    return 0;
}

// model.mil text: parsed to a program or refused with MLModelError.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        coreml::mlprogram::parseProgram(fuzzharness::text(data, size));
    } catch (const coreml::MLModelError&) {
    }
    return 0;
}

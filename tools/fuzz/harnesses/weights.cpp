// weights/weight.bin: the header checked, then blobs read at the offsets a program names, in
// the types real bundles store.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/WeightFile.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace coreml::mlprogram;
    std::shared_ptr<const WeightFile> file;
    try {
        file = WeightFile::fromBytes({data, size}, "weight.bin");
    } catch (const coreml::MLModelError&) {
        return 0;
    }
    for (std::uint64_t offset : {64, 128, 192, 256})
        for (DType type : {DType::float16, DType::float32, DType::int8, DType::uint8, DType::uint4, DType::int32})
            for (const Shape& shape : {Shape{4}, Shape{2, 3}, Shape{1}}) {
                try {
                    file->tensorAt(offset, type, shape);
                } catch (const coreml::MLModelError&) {
                }
            }
    return 0;
}

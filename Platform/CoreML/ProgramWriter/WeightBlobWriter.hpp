#pragma once
// Builds a weight file (weights/weight.bin) as MLProgram/Parsing/WeightFile.hpp reads it: a 64-byte
// header (blob count, version 2), then per blob a 64-byte record (sentinel 0xDEADBEEF, blob type
// code, data size in bytes, data offset, and for the packed types the bits left unused at the end
// of the data) and the data, 64-byte aligned. Elements are little-endian; the packed types
// (uint1, uint2, uint3, int4, uint4, uint6) fill the bytes least significant bits first, element
// i taking bits i·n .. i·n + n - 1 of the stream.
//
// The file is built in memory, or written as it is made (streamTo): then each blob goes to the
// file as it is added and memory holds none of them, so a model of gigabytes is written in the
// memory of its largest tensor. finish() completes the header once the last blob is in.
#include "Platform/CoreML/ProgramWriter/ElementTypes.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace coreml::programwriter {

class WeightBlobWriter {
public:
    WeightBlobWriter();
    ~WeightBlobWriter();
    WeightBlobWriter(WeightBlobWriter&& other) noexcept;
    WeightBlobWriter& operator=(WeightBlobWriter&& other) noexcept;
    WeightBlobWriter(const WeightBlobWriter&) = delete;
    WeightBlobWriter& operator=(const WeightBlobWriter&) = delete;

    // From now on the file is written to `file` (created or replaced): what is built so far
    // first, then every blob as it is added. Throws foundation::Error when it cannot be written,
    // std::logic_error when already streaming.
    void streamTo(const std::filesystem::path& file);
    bool isStreaming() const noexcept { return streaming_; }
    const std::filesystem::path& streamedFile() const noexcept { return file_; }

    // Appends a blob of `type` and returns the offset of its record (what a BLOBFILE names).
    // Floating values are rounded to the type; integer types take whole numbers within their
    // range (std::invalid_argument otherwise). bool has no blob type.
    std::uint64_t add(DType type, std::span<const double> values);
    // The same from floats; fp16 and fp32 are converted in bulk (fp32 written as given).
    std::uint64_t add(DType type, std::span<const float> values);
    // An int8 blob of these values.
    std::uint64_t add(std::span<const std::int8_t> values);

    // The file's size so far, in bytes.
    std::uint64_t size() const noexcept { return size_; }
    std::uint32_t blobCount() const noexcept { return count_; }
    // The whole file, when it is built in memory (std::logic_error when streaming).
    const std::vector<std::uint8_t>& bytes() const;
    // Writes the blob count into the streamed file's header and closes it; the file is then
    // whole. Throws foundation::Error when the file cannot be written, std::logic_error when not
    // streaming; adding after it throws std::logic_error.
    void finish();

private:
    std::uint64_t append(std::uint32_t code, std::span<const std::uint8_t> data, std::uint64_t paddingBits);
    void writeOut(std::span<const std::uint8_t> data);
    void closeFile() noexcept;

    std::vector<std::uint8_t> bytes_;  // the whole file in memory; the header alone when streaming
    std::uint64_t size_ = 0;
    std::uint32_t count_ = 0;
    int descriptor_ = -1;
    bool streaming_ = false;
    bool finished_ = false;
    std::filesystem::path file_;
};

// The low `bits` bits (1 to 8) of each field, packed least significant bits first: field i
// occupies bits i·bits .. i·bits + bits - 1, bit b in byte b / 8 at position b % 8.
std::vector<std::uint8_t> packBits(std::span<const std::uint32_t> fields, unsigned bits);

}  // namespace coreml::programwriter

#pragma once
// The weight file of a compiled ML program ("weights/weight.bin"), memory-mapped read-only. A
// 64-byte header (blob count, version 2), then per blob a 64-byte record at the offset a
// BLOBFILE names: sentinel 0xDEADBEEF, data type, size in bytes, absolute offset of the data,
// and for the packed sub-byte types the unused bits at the end of the data. Every figure is
// checked against the file's size before anything is read, so a damaged file fails with
// MLModelError (code io) instead of a crash.
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace coreml::mlprogram {

inline constexpr std::uint32_t kBlobSentinel = 0xDEADBEEF;

// Blob data types of the weight file, as the format numbers them.
enum class BlobDataType : std::uint32_t {
    float16 = 1, float32 = 2, uint8 = 3, int8 = 4, bfloat16 = 5, int16 = 6, uint16 = 7, int4 = 8,
    uint1 = 9, uint2 = 10, uint4 = 11, uint3 = 12, uint6 = 13, int32 = 14, uint32 = 15,
    float8e4m3fn = 16, float8e5m2 = 17,
};
// The blob type that stores elements of `type`, or nothing for a type no blob holds.
std::optional<BlobDataType> blobDataTypeOf(DType type);

class WeightFile {
public:
    // Maps the file and checks its header.
    static std::shared_ptr<const WeightFile> open(const std::filesystem::path& path);
    // Checks bytes already in memory (the caller keeps them alive).
    static std::shared_ptr<const WeightFile> fromBytes(std::span<const std::uint8_t> bytes,
                                                       std::filesystem::path name);
    ~WeightFile();
    WeightFile(const WeightFile&) = delete;
    WeightFile& operator=(const WeightFile&) = delete;

    std::uint32_t blobCount() const noexcept { return blobCount_; }

    // The tensor stored at `offset`, which must be of `type` and hold exactly the elements of
    // `shape`. fp32 and int32 data are used in place (the tensor keeps the mapping alive), fp16
    // data too, kept in half precision, and integers of 8 bits or fewer kept packed as stored
    // (Tensor::bytes); the other types are widened once.
    Tensor tensorAt(std::uint64_t offset, DType type, const Shape& shape) const;

private:
    WeightFile(const std::uint8_t* bytes, std::size_t size, std::filesystem::path path, bool mapped);
    std::uint32_t readWord(std::size_t offset) const;
    std::uint64_t readLong(std::size_t offset) const;
    [[noreturn]] void fail(const std::string& reason) const;
    void checkHeader();

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::filesystem::path path_;
    bool mapped_;
    std::uint32_t blobCount_ = 0;
    std::weak_ptr<const WeightFile> self_;
};

}  // namespace coreml::mlprogram

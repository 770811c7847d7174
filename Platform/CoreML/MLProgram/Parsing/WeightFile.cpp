/*
 * Turns the blobs of a mapped file, or of bytes the caller holds, into tensors. Both factories
 * store a weak reference to the new object in itself and check the header before returning it.
 * tensorAt then checks a blob's record against the file size and the requested type and shape, and
 * either lends the stored bytes or copies them into a new tensor. A lending tensor is given a
 * shared pointer locked from that weak reference, so the mapping lasts until the last holder lets
 * go. A failed check goes through fail, which throws.
 */
#include "Platform/CoreML/MLProgram/Parsing/WeightFile.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kRecordSize = 64;
constexpr std::uint32_t kVersion = 2;

// A weight used in place is read where it lies by every prediction: its pages are mapped now, in
// one call, where the first prediction would fault on every few of them (a Kokoro vocoder's 187 MB
// of float kernels, 3,000 faults). Kernels without MADV_POPULATE_READ (5.14) leave them to fault.
void mapForReading(const std::uint8_t* data, std::uint64_t bytes) {
#ifndef MADV_POPULATE_READ
    constexpr int MADV_POPULATE_READ = 22;
#endif
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise wants a start address on a page boundary, while a blob may begin anywhere in a page,
    // so the start is rounded down: with 4096-byte pages, 0x5080 becomes 0x5000. The length then
    // covers the extra 0x80 bytes too.
    const auto first = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(data) + bytes;
    if (bytes > 0) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_READ);
}

}  // namespace

std::shared_ptr<const WeightFile> WeightFile::open(const std::filesystem::path& path) {
    // Non-blocking, so a pipe without a writer is refused instead of waited on.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        throw MLModelError(MLModelError::Code::io,
                           "Cannot open the weight file " + path.string() + ": " + std::strerror(errno) + ".",
                           path);
    struct stat status {};
    // The non-blocking open succeeds on a pipe that has no writer; this check is what turns it
    // away, along with directories and devices.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw MLModelError(MLModelError::Code::io, "The weight file " + path.string() + " is not a regular file.", path);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* memory = nullptr;
    // mmap rejects a length of zero, so an empty file is left unmapped with a null pointer, and
    // checkHeader then refuses it as too short.
    if (size > 0) {
        memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (memory == MAP_FAILED) {
            // Saved first, because close may overwrite errno before the message is built.
            const int code = errno;
            ::close(descriptor);
            throw MLModelError(MLModelError::Code::io,
                               "Cannot map the weight file " + path.string() + ": " + std::strerror(code) + ".",
                               path);
        }
        // In pages of the base size: a weight read once (to pack it, or to widen a small one) and
        // handed back (releaseWholePages) must not come back with the other pages of a huge page
        // that the next read of a neighbour would map whole.
        ::madvise(memory, size, MADV_NOHUGEPAGE);
    }
    ::close(descriptor);
    // The constructor is private, so make_shared cannot reach it. From here the object owns the
    // mapping: if checkHeader throws, the destructor unmaps it.
    std::shared_ptr<WeightFile> file(
        new WeightFile(static_cast<const std::uint8_t*>(memory), size, path, memory != nullptr));
    // Weak, since a strong reference to itself would keep the object and its mapping alive
    // forever.
    file->self_ = file;
    file->checkHeader();
    return file;
}

std::shared_ptr<const WeightFile> WeightFile::fromBytes(std::span<const std::uint8_t> bytes,
                                                        std::filesystem::path name) {
    // With mapped false the destructor leaves the memory alone. Tensors that read in place point
    // into the caller's bytes, so those bytes must outlive the tensors as well as this object.
    std::shared_ptr<WeightFile> file(new WeightFile(bytes.data(), bytes.size(), std::move(name), false));
    file->self_ = file;
    file->checkHeader();
    return file;
}

WeightFile::WeightFile(const std::uint8_t* bytes, std::size_t size, std::filesystem::path path, bool mapped)
    : bytes_(bytes), size_(size), path_(std::move(path)), mapped_(mapped) {}

WeightFile::~WeightFile() {
    if (mapped_) ::munmap(const_cast<std::uint8_t*>(bytes_), size_);
}

void WeightFile::fail(const std::string& reason) const {
    throw MLModelError(MLModelError::Code::io, "The weight file " + path_.string() + " is damaged: " + reason, path_);
}

// Copies with memcpy because the offset need not be aligned. There is no bounds check here:
// callers must have shown that the bytes lie inside the file.
std::uint32_t WeightFile::readWord(std::size_t offset) const {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes_ + offset, sizeof value);
    return value;
}

std::uint64_t WeightFile::readLong(std::size_t offset) const {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes_ + offset, sizeof value);
    return value;
}

void WeightFile::checkHeader() {
    if (size_ < kHeaderSize) fail("it is shorter than its " + std::to_string(kHeaderSize) + "-byte header.");
    blobCount_ = readWord(0);
    const auto version = readWord(4);
    if (version != kVersion) fail("its version is " + std::to_string(version) + ", not 2.");
}

std::optional<BlobDataType> blobDataTypeOf(DType type) {
    switch (type) {
    case DType::float16: return BlobDataType::float16;
    case DType::float32: return BlobDataType::float32;
    // Booleans are stored one per byte and share the uint8 code, so a uint8 blob can be read as
    // either type.
    case DType::boolean:
    case DType::uint8: return BlobDataType::uint8;
    case DType::int8: return BlobDataType::int8;
    case DType::int16: return BlobDataType::int16;
    case DType::uint16: return BlobDataType::uint16;
    case DType::int4: return BlobDataType::int4;
    case DType::uint1: return BlobDataType::uint1;
    case DType::uint2: return BlobDataType::uint2;
    case DType::uint3: return BlobDataType::uint3;
    case DType::uint4: return BlobDataType::uint4;
    case DType::uint6: return BlobDataType::uint6;
    case DType::int32: return BlobDataType::int32;
    case DType::uint32: return BlobDataType::uint32;
    default: return std::nullopt;
    }
}

namespace {

// The format's name of a blob type code, for messages.
std::string blobTypeText(std::uint32_t code) {
    static constexpr const char* kNames[] = {"fp16", "fp32", "uint8", "int8", "bf16", "int16", "uint16", "int4", "uint1",
                                             "uint2", "uint4", "uint3", "uint6", "int32", "uint32", "fp8e4m3fn", "fp8e5m2"};
    // Codes start at 1 and the table at 0, so code 4 names kNames[3], int8. Code 0 and codes above
    // 17 get the fallback text.
    if (code >= 1 && code <= std::size(kNames)) return std::to_string(code) + " (" + kNames[code - 1] + ")";
    return std::to_string(code) + " (no type of the format)";
}

template <typename Element>
Element storedElement(const std::uint8_t* data, std::size_t index) {
    Element value;
    std::memcpy(&value, data + index * sizeof(Element), sizeof(Element));
    return value;
}

}  // namespace

Tensor WeightFile::tensorAt(std::uint64_t offset, DType type, const Shape& shape) const {
    const std::string where = "the blob at offset " + std::to_string(offset);
    // The subtraction comes after offset > size_ has been ruled out, so it cannot wrap. In a
    // 192-byte file offset 64 leaves 128 bytes and passes, while offset 150 leaves 42, too few for
    // a record.
    if (offset < kHeaderSize || offset > size_ || size_ - offset < kRecordSize)
        fail(where + " lies outside the file of " + std::to_string(size_) + " bytes.");
    if (readWord(offset) != kBlobSentinel) fail(where + " does not start with the sentinel 0xDEADBEEF.");
    const auto blobType = readWord(offset + 4);
    const auto byteSize = readLong(offset + 8);
    const auto dataOffset = readLong(offset + 16);
    const auto paddingBits = readLong(offset + 24);
    // Compared by subtraction because dataOffset + byteSize could wrap: 128 plus 2^64 - 1 would
    // come out as 127 and look valid.
    if (dataOffset > size_ || byteSize > size_ - dataOffset)
        fail(where + " holds " + std::to_string(byteSize) + " bytes at offset " + std::to_string(dataOffset) +
             ", past the end of the file.");
    const auto stored = blobDataTypeOf(type);
    if (!stored || blobType != static_cast<std::uint32_t>(*stored))
        fail(where + " has data type " + blobTypeText(blobType) + ", which does not hold a " + dtypeName(type) +
             " tensor.");
    const unsigned bits = packedBits(type);
    const auto count = checkedElementCount(shape);
    // Computed in bits so that packed types need no rounding; an overflowing product gives no
    // value and is refused below.
    const auto expectedBits = count ? checkedProduct(*count, bits) : std::nullopt;
    if (!expectedBits)
        fail(where + " is read as a " + dtypeName(type) + " tensor " + shapeText(shape) + ", which no file can hold.");
    // Whole-byte types must match exactly: fp16 [4] needs 64 / 8 = 8 bytes. For packed types the
    // unused bits are subtracted: uint3 [5] needs 15 bits, and 2 bytes with 1 unused give 16 - 1 =
    // 15. Fewer than 8 bits may be unused, and the size limit keeps byteSize * 8 from overflowing.
    if (bits % 8 == 0) {
        if (byteSize != *expectedBits / 8)
            fail(where + " holds " + std::to_string(byteSize) + " bytes, not the " + std::to_string(*expectedBits / 8) +
                 " of a " + dtypeName(type) + " tensor " + shapeText(shape) + ".");
    } else if (paddingBits >= 8 || byteSize > (std::uint64_t(-1) >> 3) || byteSize * 8 - paddingBits != *expectedBits) {
        fail(where + " holds " + std::to_string(byteSize) + " bytes with " + std::to_string(paddingBits) +
             " bits unused, not the " + std::to_string(*expectedBits) + " bits of a " + dtypeName(type) + " tensor " +
             shapeText(shape) + ".");
    }
    const std::uint8_t* data = bytes_ + dataOffset;
    // Only aligned data may be read through a float or int32 pointer; misaligned blobs fall
    // through to the copying loops below.
    const bool aligned = reinterpret_cast<std::uintptr_t>(data) % alignof(std::int32_t) == 0;
    if ((type == DType::float32 || type == DType::int32) && aligned) {
        if (mapped_) mapForReading(data, byteSize);
        return Tensor::borrowed(type, shape, self_.lock(), data);
    }
    if (type == DType::float16 && reinterpret_cast<std::uintptr_t>(data) % alignof(accelerate::Float16) == 0)
        return Tensor::halfPrecision(shape, self_.lock(), reinterpret_cast<const accelerate::Float16*>(data), mapped_);
    // Elements of at most 8 bits have no alignment to satisfy. Booleans are left out so that the
    // loop below can turn every nonzero byte into 1.
    if (!isFloating(type) && type != DType::boolean && bits <= 8) return Tensor::bytes(type, shape, self_.lock(), data, mapped_);
    // What remains is copied: misaligned fp16, fp32 and int32, plus booleans, int16, uint16 and
    // uint32. The result owns its elements and needs no reference to the file.
    Tensor tensor = Tensor::uninitialized(type, shape);
    if (isFloating(type)) {
        float* to = tensor.mutableFloats();
        for (std::size_t i = 0; i < *count; ++i)
            to[i] = type == DType::float16 ? static_cast<float>(storedElement<_Float16>(data, i)) : storedElement<float>(data, i);
        return tensor;
    }
    std::int32_t* to = tensor.mutableInts();
    for (std::size_t i = 0; i < *count; ++i) {
        switch (type) {
        case DType::boolean: to[i] = storedElement<std::uint8_t>(data, i) != 0; break;
        case DType::int16: to[i] = storedElement<std::int16_t>(data, i); break;
        case DType::uint16: to[i] = storedElement<std::uint16_t>(data, i); break;
        case DType::int32: to[i] = storedElement<std::int32_t>(data, i); break;
        case DType::uint32: {
            const auto value = storedElement<std::uint32_t>(data, i);
            // Elements are held as int32, so a larger value would turn negative in the cast:
            // 2147483647 passes, 4294967295 is refused. This depends on the data itself, so it can
            // only be checked element by element.
            if (value > std::uint32_t(integerRange(type).highest))
                fail(where + " holds the uint32 value " + std::to_string(value) + ", more than this interpreter holds.");
            to[i] = std::int32_t(value);
            break;
        }
        default: break;  // no other type reaches here
        }
    }
    return tensor;
}

}  // namespace coreml::mlprogram

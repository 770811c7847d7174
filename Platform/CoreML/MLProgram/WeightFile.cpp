/*
 * Gives out the float tensors stored in a weight file, which is either mapped read-only from disk
 * or laid over bytes the caller holds. Both factories build the object, store its reference to
 * itself and check the header before returning it, so tensorAt only runs on a file whose header
 * was accepted. tensorAt checks a blob's record against the file's size and the requested type and
 * shape, then returns a tensor that borrows the bytes and keeps the file alive, or a converted
 * copy. Damage found on the way is thrown by fail as an io error.
 */
#include "Platform/CoreML/MLProgram/WeightFile.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kHeaderSize = 64;
// tensorAt reads only the first 24 bytes of a record, but all 64 must lie within the file.
constexpr std::size_t kRecordSize = 64;
constexpr std::uint32_t kVersion = 2;

}  // namespace

std::shared_ptr<const WeightFile> WeightFile::open(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw MLModelError(MLModelError::Code::io,
                           "Cannot open the weight file " + path.string() + ": " + std::strerror(errno) + ".",
                           path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw MLModelError(MLModelError::Code::io, "The weight file " + path.string() + " is not a regular file.", path);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* memory = nullptr;
    // mmap refuses a length of zero. An empty file therefore keeps a null pointer, counts as not
    // mapped, and is turned down by checkHeader as too short.
    if (size > 0) {
        memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (memory == MAP_FAILED) {
            // Saved first, because close may overwrite errno.
            const int code = errno;
            ::close(descriptor);
            throw MLModelError(MLModelError::Code::io,
                               "Cannot map the weight file " + path.string() + ": " + std::strerror(code) + ".",
                               path);
        }
    }
    ::close(descriptor);
    // The mapping stays valid after its descriptor is closed. From here the object owns it, so a
    // throw from checkHeader unmaps it through the destructor.
    std::shared_ptr<WeightFile> file(
        new WeightFile(static_cast<const std::uint8_t*>(memory), size, path, memory != nullptr));
    // Does not own the file: an owning reference to itself would keep the mapping from ever being
    // released.
    file->self_ = file;
    file->checkHeader();
    return file;
}

// The bytes are not copied, so they must outlive the file and the tensors borrowed from it.
std::shared_ptr<const WeightFile> WeightFile::fromBytes(std::span<const std::uint8_t> bytes,
                                                        std::filesystem::path name) {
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

// Always throws; the checks that call it rely on this and go on without a return.
void WeightFile::fail(const std::string& reason) const {
    throw MLModelError(MLModelError::Code::io, "The weight file " + path_.string() + " is damaged: " + reason, path_);
}

// memcpy allows any alignment, and the value is taken in the machine's byte order. The caller must
// have checked that the bytes lie in the file; the same holds for readLong.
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

Tensor WeightFile::tensorAt(std::uint64_t offset, DType type, const Shape& shape) const {
    const std::string where = "the blob at offset " + std::to_string(offset);
    // Subtracting after offset > size_ is ruled out cannot wrap, as offset + kRecordSize could. In
    // a file of 200 bytes, offset 136 leaves exactly 64 and passes; 137 fails.
    if (offset < kHeaderSize || offset > size_ || size_ - offset < kRecordSize)
        fail(where + " lies outside the file of " + std::to_string(size_) + " bytes.");
    if (readWord(offset) != kBlobSentinel) fail(where + " does not start with the sentinel 0xDEADBEEF.");
    const auto blobType = readWord(offset + 4);
    const auto byteSize = readLong(offset + 8);
    // Counted from the start of the file, not from the record.
    const auto dataOffset = readLong(offset + 16);
    if (dataOffset > size_ || byteSize > size_ - dataOffset)
        fail(where + " holds " + std::to_string(byteSize) + " bytes at offset " + std::to_string(dataOffset) +
             ", past the end of the file.");
    // The stored type must equal the requested one; an fp16 blob is not read as fp32, nor the
    // reverse.
    std::size_t width = 0;
    if (type == DType::float16 && blobType == static_cast<std::uint32_t>(BlobDataType::float16)) width = 2;
    else if (type == DType::float32 && blobType == static_cast<std::uint32_t>(BlobDataType::float32)) width = 4;
    else
        fail(where + " has data type " + std::to_string(blobType) + ", which does not hold a " +
             dtypeName(type) + " tensor.");
    const auto count = checkedElementCount(shape);
    const auto expected = count ? checkedProduct(*count, width) : std::nullopt;
    if (!expected)
        fail(where + " is read as a " + dtypeName(type) + " tensor " + shapeText(shape) + ", which no file can hold.");
    // Equality bounds the copy loop below: an fp16 tensor of shape {2, 3} needs exactly 12 bytes.
    if (byteSize != *expected)
        fail(where + " holds " + std::to_string(byteSize) + " bytes, not the " + std::to_string(*expected) +
             " of a " + dtypeName(type) + " tensor " + shapeText(shape) + ".");
    const std::uint8_t* data = bytes_ + dataOffset;
    // Only aligned fp32 data can be used in place. The locked pointer makes the tensor a co-owner
    // of the file, so the bytes last as long as it does.
    if (type == DType::float32 && reinterpret_cast<std::uintptr_t>(data) % alignof(float) == 0)
        return Tensor::borrowed(type, shape, self_.lock(), data);
    Tensor tensor = Tensor::zeros(type, shape);
    float* to = tensor.mutableFloats();
    // Tensors hold fp16 elements as floats, so each half is widened, which is exact. Misaligned
    // fp32 data is copied unchanged.
    for (std::size_t i = 0; i < *count; ++i) {
        if (width == 2) {
            _Float16 half;
            std::memcpy(&half, data + 2 * i, 2);
            to[i] = static_cast<float>(half);
        } else {
            std::memcpy(to + i, data + 4 * i, 4);
        }
    }
    return tensor;
}

}  // namespace coreml::mlprogram

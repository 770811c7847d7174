/*
 * Blobs are laid one after another behind a header, and adding one returns where its record
 * begins. The add overloads turn values into bytes and end in append, which builds the record,
 * sends record and data to memory or through writeOut, and advances the size and the count. Once
 * streamTo has opened a file, bytes_ holds the header alone, and its later counts reach the file
 * when finish runs. A streamed file therefore needs streamTo, then the remaining blobs, then
 * finish.
 */
#include "Platform/CoreML/ProgramWriter/WeightBlobWriter.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Foundation/Error.hpp"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

namespace coreml::programwriter {
namespace {

static_assert(std::endian::native == std::endian::little,
              "weight files are little-endian, and their fp16, fp32 and int8 data are written as memory holds them");

// Header, record and data padding share this size, which keeps each record and each data start on
// a multiple of 64.
constexpr std::size_t kAlignment = 64;
constexpr std::uint32_t kSentinel = 0xDEADBEEF;
constexpr std::uint32_t kVersion = 2;

// Bytes above `width` are dropped: 0x0201 at width 4 is written as 01 02 00 00.
void putLittleEndian(std::uint8_t* bytes, std::uint64_t value, unsigned width) {
    for (unsigned k = 0; k < width; ++k) bytes[k] = static_cast<std::uint8_t>(value >> (8 * k));
}

void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, unsigned width) {
    bytes.resize(bytes.size() + width);
    putLittleEndian(bytes.data() + bytes.size() - width, value, width);
}

// The value as the bit pattern of a `bits`-wide integer (two's complement for negative ones).
std::uint64_t integerField(DType type, double value) {
    const auto range = mlprogram::integerRange(type);
    // The check must precede the integer cast, which is undefined for a double outside the
    // target's range. A NaN is refused too, since it differs from its own floor.
    if (!range.contains(value) || std::floor(value) != value) {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        throw std::invalid_argument("the value " + std::string(digits, end) + " is no " + mlprogram::dtypeName(type) +
                                    " value");
    }
    const auto whole = static_cast<std::int64_t>(value);
    const unsigned bits = mlprogram::packedBits(type);
    // The mask cuts the sign extension down to the field: -3 as int4 becomes binary 1101, that is
    // 13.
    return static_cast<std::uint64_t>(whole) & ((std::uint64_t(1) << bits) - 1);
}

// The lookup throws before append runs, so a type without a code leaves the file as it was.
std::uint32_t blobCodeOf(DType type) {
    const auto code = blobTypeCode(type);
    if (!code) throw std::invalid_argument("no blob stores " + mlprogram::dtypeName(type) + " values");
    return *code;
}

// The bits left unused in the last byte of `count` elements of `bits` each.
std::uint64_t unusedBits(std::size_t count, unsigned bits) {
    // Five 3-bit elements use 15 bits, 7 of them in the last byte, so 1 is unused.
    const std::uint64_t used = (static_cast<std::uint64_t>(count) * bits) % 8;
    return used ? 8 - used : 0;
}

// A view of the caller's memory without a copy; the values must outlive its use.
template <class T>
std::span<const std::uint8_t> bytesOf(std::span<const T> values) {
    return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size_bytes()};
}

}  // namespace

std::vector<std::uint8_t> packBits(std::span<const std::uint32_t> fields, unsigned bits) {
    if (bits < 1 || bits > 8) throw std::invalid_argument("packed fields take 1 to 8 bits");
    std::vector<std::uint8_t> bytes((fields.size() * bits + 7) / 8, 0);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Fields may cross a byte boundary. The 3-bit fields 1, 2, 5 take 9 bits: the first byte
        // becomes 0x51 and the top bit of the 5 lands in the second, 0x01. Bits are only ever set,
        // which relies on the zeroed buffer.
        for (unsigned bit = 0; bit < bits; ++bit) {
            const std::size_t at = i * bits + bit;
            if ((fields[i] >> bit) & 1u) bytes[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
        }
    }
    return bytes;
}

// The header's count starts at zero and size_ already includes the header, so the first record is
// at offset 64.
WeightBlobWriter::WeightBlobWriter() : bytes_(kAlignment, 0), size_(kAlignment) {
    putLittleEndian(bytes_.data() + 4, kVersion, 4);
}

// Closes the descriptor but leaves the header alone; only finish() brings the count in a streamed
// file up to date.
WeightBlobWriter::~WeightBlobWriter() { closeFile(); }

// The source's descriptor becomes -1, so just one of the two objects closes the file.
WeightBlobWriter::WeightBlobWriter(WeightBlobWriter&& other) noexcept
    : bytes_(std::move(other.bytes_)),
      size_(other.size_),
      count_(other.count_),
      descriptor_(std::exchange(other.descriptor_, -1)),
      streaming_(other.streaming_),
      finished_(other.finished_),
      file_(std::move(other.file_)) {}

WeightBlobWriter& WeightBlobWriter::operator=(WeightBlobWriter&& other) noexcept {
    if (this == &other) return *this;
    // The file held so far is closed before its descriptor is overwritten, or it would leak. The
    // self-assignment test above keeps this from closing the very file being kept.
    closeFile();
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    count_ = other.count_;
    descriptor_ = std::exchange(other.descriptor_, -1);
    streaming_ = other.streaming_;
    finished_ = other.finished_;
    file_ = std::move(other.file_);
    return *this;
}

void WeightBlobWriter::closeFile() noexcept {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

void WeightBlobWriter::streamTo(const std::filesystem::path& file) {
    if (streaming_) throw std::logic_error("the weight file is already written to " + file_.string());
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) throw foundation::Error::posix(errno, "Cannot write " + file.string(), file);
    // The members are set before writeOut, which uses descriptor_ and names file_ in its errors.
    // If that write throws, the descriptor is already owned and gets closed with the object.
    descriptor_ = descriptor;
    streaming_ = true;
    file_ = file;
    writeOut(bytes_);
    // The header stays in memory because append keeps counting in it; size_ is unchanged, so later
    // offsets continue from the blobs just written.
    bytes_.resize(kAlignment);
    bytes_.shrink_to_fit();
}

void WeightBlobWriter::writeOut(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        // write may take fewer bytes than asked: if 60 of 100 go out, the next turn offers the
        // other 40. A call interrupted by a signal is simply repeated.
        const ssize_t written = ::write(descriptor_, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw foundation::Error::posix(errno, "Cannot write " + file_.string(), file_);
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
}

std::uint64_t WeightBlobWriter::append(std::uint32_t code, std::span<const std::uint8_t> data,
                                       std::uint64_t paddingBits) {
    if (finished_) throw std::logic_error("the weight file " + file_.string() + " is finished");
    const std::uint64_t record = size_;
    const std::uint64_t dataOffset = record + kAlignment;
    // Rounds up to whole 64-byte units: 100 bytes become 128, 64 stay 64 and 0 stays 0. With its
    // record at 64, a 100-byte blob has its data at 128 and the next record at 256.
    const std::size_t padded = (data.size() + kAlignment - 1) / kAlignment * kAlignment;
    std::uint8_t head[kAlignment] = {};
    putLittleEndian(head, kSentinel, 4);
    putLittleEndian(head + 4, code, 4);
    putLittleEndian(head + 8, data.size(), 8);
    putLittleEndian(head + 16, dataOffset, 8);
    putLittleEndian(head + 24, paddingBits, 8);
    if (streaming_) {
        static constexpr std::uint8_t zeros[kAlignment] = {};
        writeOut(head);
        writeOut(data);
        // The padding is at most 63 bytes, so the block of zeros suffices.
        writeOut(std::span(zeros, padded - data.size()));
    } else {
        // Resizing comes before the copies because it may move the buffer; it also supplies the
        // zero padding.
        bytes_.resize(dataOffset + padded, 0);
        std::memcpy(bytes_.data() + record, head, kAlignment);
        if (!data.empty()) std::memcpy(bytes_.data() + dataOffset, data.data(), data.size());
    }
    // Size and count advance only after the bytes are written, so a throwing write leaves both
    // unchanged.
    size_ = dataOffset + padded;
    putLittleEndian(bytes_.data(), ++count_, 4);
    return record;
}

std::uint64_t WeightBlobWriter::add(DType type, std::span<const double> values) {
    const std::uint32_t code = blobCodeOf(type);
    const unsigned bits = mlprogram::packedBits(type);
    std::vector<std::uint8_t> data;
    if (type == DType::float16) {
        // Converting straight from double rounds once; going through float could round twice and
        // give a different half.
        for (double value : values) appendLittleEndian(data, std::bit_cast<std::uint16_t>(static_cast<_Float16>(value)), 2);
    } else if (type == DType::float32) {
        for (double value : values) appendLittleEndian(data, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
    } else if (bits < 8) {
        std::vector<std::uint32_t> fields;
        fields.reserve(values.size());
        for (double value : values) fields.push_back(static_cast<std::uint32_t>(integerField(type, value)));
        data = packBits(fields, bits);
    } else {
        for (double value : values) appendLittleEndian(data, integerField(type, value), bits / 8);
    }
    // Types of whole bytes come out with zero unused bits here.
    return append(code, data, unusedBits(values.size(), bits));
}

std::uint64_t WeightBlobWriter::add(DType type, std::span<const float> values) {
    if (type == DType::float32) return append(blobCodeOf(type), bytesOf(values), 0);
    if (type == DType::float16) {
        std::vector<accelerate::Float16> halves(values.size());
        accelerate::convertFloatToHalf(values, halves);
        return append(blobCodeOf(type), bytesOf(std::span<const accelerate::Float16>(halves)), 0);
    }
    // Widening float to double is exact, so the other overload's range and whole-number checks see
    // the values as given.
    const std::vector<double> widened(values.begin(), values.end());
    return add(type, std::span<const double>(widened));
}

std::uint64_t WeightBlobWriter::add(std::span<const std::int8_t> values) {
    return append(blobCodeOf(DType::int8), bytesOf(values), 0);
}

const std::vector<std::uint8_t>& WeightBlobWriter::bytes() const {
    // While streaming, bytes_ is just the header and would pass for an empty file.
    if (streaming_) throw std::logic_error("the weight file is written to " + file_.string() + ", not kept in memory");
    return bytes_;
}

void WeightBlobWriter::finish() {
    if (!streaming_) throw std::logic_error("the weight file is kept in memory, not written to a file");
    if (finished_) return;
    // pwrite puts the header at offset 0 whatever the current file position. A short write sets no
    // errno, hence EIO below.
    const ssize_t written = ::pwrite(descriptor_, bytes_.data(), kAlignment, 0);
    if (written != static_cast<ssize_t>(kAlignment))
        throw foundation::Error::posix(written < 0 ? errno : EIO, "Cannot write " + file_.string(), file_);
    // Ownership is given up before closing, so a failed close is not followed by a second one on
    // the same number.
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0) throw foundation::Error::posix(errno, "Cannot write " + file_.string(), file_);
    finished_ = true;
}

}  // namespace coreml::programwriter

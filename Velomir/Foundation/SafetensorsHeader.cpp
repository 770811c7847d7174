/*
 * Turns the bytes of a safetensors file into a map from tensor name to dtype, shape and byte
 * range, or throws a SafetensorsDefect. readSafetensorsHeader checks the length field, parses the
 * JSON and hands each object entry to tensorEntry, which shifts its offsets from the data section
 * to the file. requireDataCovered then compares the accepted entries with one another. Later sums
 * and casts stay in range because of the earlier throws, so the order of the checks matters.
 */
#include "Velomir/Foundation/SafetensorsHeader.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace velomir {

namespace {

using Json = nlohmann::json;
using Kind = SafetensorsDefect::Kind;
constexpr std::int64_t intMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t lengthFieldBytes = 8;

// A JSON number that is a whole value within the signed 64-bit range.
std::optional<std::int64_t> integerValue(const Json& value) {
    // Unsigned comes first because nlohmann's is_number_integer() is also true for unsigned
    // numbers, and a value above intMax would wrap negative if read as signed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(intMax)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // The range is tested before the cast, which is undefined for a double that does not fit;
        // written as a negated condition, it also turns away NaN. 4.0 gives 4, while 4.5 casts to
        // 4, differs from it and gives nothing.
        const double number = value.get<double>();
        // 2^63 is the first double past the range.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) ||
            number != static_cast<double>(static_cast<std::int64_t>(number)))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Reads eight bytes without looking at the span's size, so the caller must know they are there;
// readSafetensorsHeader calls it after its shortFile test.
std::uint64_t lengthField(std::span<const std::uint8_t> bytes) {
    return foundation::littleEndian<std::uint64_t>(bytes.data());
}

// Checks one entry that the caller knows to be an object and converts its offsets. With dataStart
// 108, data_offsets [16, 48] become byteOffset 124 and byteCount 32. Whether the shape and dtype
// agree with that byte count is not tested here.
SafetensorsTensor tensorEntry(const std::string& key, const Json& value, std::int64_t dataStart,
                              std::int64_t byteCount) {
    const auto dtype = value.find("dtype");
    const auto shape = value.find("shape");
    const auto offsets = value.find("data_offsets");
    if (value.empty() || dtype == value.end() || !dtype->is_string() || shape == value.end() || !shape->is_array() ||
        offsets == value.end() || !offsets->is_array() || offsets->size() != 2)
        throw SafetensorsDefect(Kind::entryFields, key);
    SafetensorsTensor tensor{dtype->get<std::string>(), {}, 0, 0};
    // An empty shape passes and leaves tensor.shape empty; a dimension of 0 passes too.
    for (const auto& dimension : *shape) {
        const auto number = integerValue(dimension);
        if (!number || *number < 0) throw SafetensorsDefect(Kind::badShape, key);
        tensor.shape.push_back(*number);
    }
    const auto begin = integerValue((*offsets)[0]);
    const auto end = integerValue((*offsets)[1]);
    // A negative begin would reach before the data section.
    if (!begin || !end || *begin < 0) throw SafetensorsDefect(Kind::badOffsets, key);
    // A negative end needs no test of its own: begin is at least 0 by now, so such an end is below
    // it and lands here. Equal offsets pass and describe a tensor of no bytes.
    if (*end < *begin) throw SafetensorsDefect(Kind::negativeSpan, key, *begin, *end);
    std::int64_t tensorEnd = 0;
    // An end past the integer range is reported at the range's end.
    if (__builtin_add_overflow(dataStart, *end, &tensorEnd)) tensorEnd = intMax;
    if (tensorEnd > byteCount) throw SafetensorsDefect(Kind::tensorPastEnd, key, byteCount, tensorEnd);
    // This sum cannot overflow: begin is at most end, and dataStart + end was just found to be
    // within byteCount.
    tensor.byteOffset = dataStart + *begin;
    tensor.byteCount = *end - *begin;
    return tensor;
}

// Builds the text that what() returns. Kinds that concern the whole file ignore the key, and first
// and second mean something different for each kind, so a throw site has to pass them in the order
// the Kind's comment gives.
std::string describe(Kind kind, const std::string& key, std::int64_t first, std::int64_t second) {
    switch (kind) {
        case Kind::shortFile:
            return "safetensors file shorter than its header length";
        case Kind::lengthOutOfRange:
            return "safetensors header length out of range";
        case Kind::headerPastEnd:
            return "safetensors header runs past the file";
        case Kind::headerNotJson:
            return "safetensors header is not JSON";
        case Kind::headerNotObject:
            return "safetensors header is not a JSON object";
        case Kind::entryNotObject:
            return "safetensors entry '" + key + "' is not an object";
        case Kind::entryFields:
            return "malformed safetensors entry '" + key + "'";
        case Kind::badShape:
            return "bad shape for safetensors entry '" + key + "'";
        case Kind::badOffsets:
            return "bad offsets for safetensors entry '" + key + "'";
        case Kind::negativeSpan:
            return "negative span for safetensors entry '" + key + "'";
        case Kind::tensorPastEnd:
            return "safetensors tensor '" + key + "' runs past the file";
        case Kind::headerTooLong:
            return "safetensors header of " + std::to_string(second) + " bytes is longer than the format allows";
        case Kind::overlappingTensors:
            return "safetensors tensor '" + key + "' begins at data byte " + std::to_string(first) +
                   ", inside a tensor that ends at " + std::to_string(second);
        case Kind::unindexedBytes:
            return "safetensors data bytes " + std::to_string(first) + " to " + std::to_string(second) +
                   " before tensor '" + key + "' belong to no tensor";
        case Kind::trailingBytes:
            return "safetensors file holds " + std::to_string(second) + " bytes after its last tensor";
        case Kind::unknownDtype:
            return "safetensors entry '" + key + "' has a dtype the format does not name";
        case Kind::sizeMismatch:
            return "safetensors tensor '" + key + "' holds " + std::to_string(first) + " bytes, not the " +
                   (second < 0 ? std::string("more than 2^63") : std::to_string(second)) + " its shape and dtype need";
        case Kind::notFloating:
            return "safetensors tensor '" + key + "' does not hold floating values";
        case Kind::notInteger:
            return "safetensors tensor '" + key + "' does not hold 32-bit integers";
    }
    // The switch has no default label, which lets a compiler warn when a new Kind has no text;
    // this line serves values outside the enum.
    return "safetensors defect";
}

// Every byte of the data section [dataStart, byteCount) held by exactly one tensor.
void requireDataCovered(const std::map<std::string, SafetensorsTensor>& tensors, std::int64_t dataStart,
                        std::int64_t byteCount) {
    // Holds pointers into the caller's map rather than copies, so the map must stay unchanged
    // while this runs.
    std::vector<std::pair<const std::string*, const SafetensorsTensor*>> byOffset;
    byOffset.reserve(tensors.size());
    for (const auto& [name, tensor] : tensors) byOffset.emplace_back(&name, &tensor);
    // The byte count breaks ties so that an empty tensor comes before a full one at the same
    // offset. In the other order, a 16-byte tensor at 108 would move reached to 124, and an empty
    // one at 108 would then count as overlapping.
    std::sort(byOffset.begin(), byOffset.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second->byteOffset, a.second->byteCount) < std::pair(b.second->byteOffset, b.second->byteCount);
    });
    // End of the bytes accounted for so far, as a file offset; each tensor has to begin exactly
    // here.
    std::int64_t reached = dataStart;
    for (const auto& [name, tensor] : byOffset) {
        // Both figures are made relative to the data section. Tensors at [0, 16) and [8, 24)
        // report the second one with first 8 and second 16; [0, 16) followed by [20, 24) is
        // instead a gap, reported as 16 to 20.
        if (tensor->byteOffset < reached)
            throw SafetensorsDefect(Kind::overlappingTensors, *name, tensor->byteOffset - dataStart, reached - dataStart);
        if (tensor->byteOffset > reached)
            throw SafetensorsDefect(Kind::unindexedBytes, *name, reached - dataStart, tensor->byteOffset - dataStart);
        reached = tensor->byteOffset + tensor->byteCount;
    }
    // reached cannot be past byteCount, since tensorEntry refused such ends. With no tensors it is
    // still dataStart, so any data at all counts as trailing.
    if (reached < byteCount) throw SafetensorsDefect(Kind::trailingBytes, {}, byteCount, byteCount - reached);
}

}  // namespace

// description_ is built from the members, not the parameters, because key has already been moved
// from. This depends on description_ being declared after the members it reads, as members are
// initialised in declaration order.
SafetensorsDefect::SafetensorsDefect(Kind kind, std::string key, std::int64_t first, std::int64_t second,
                                     std::exception_ptr parserError)
    : kind_(kind),
      key_(std::move(key)),
      first_(first),
      second_(second),
      parserError_(std::move(parserError)),
      description_(describe(kind_, key_, first_, second_)) {}

std::map<std::string, SafetensorsTensor> readSafetensorsHeader(std::span<const std::uint8_t> bytes,
                                                               NonObjectEntries nonObjectEntries) {
    const auto byteCount = static_cast<std::int64_t>(bytes.size());
    if (byteCount < lengthFieldBytes) throw SafetensorsDefect(Kind::shortFile, {}, byteCount);
    const std::uint64_t field = lengthField(bytes);
    // Tested before the cast to signed. A field of 2^63 + 16 is reported with second = 16, the
    // value without its top bit.
    if (field > static_cast<std::uint64_t>(intMax))
        throw SafetensorsDefect(Kind::lengthOutOfRange, {}, byteCount, static_cast<std::int64_t>(field & intMax));
    const auto length = static_cast<std::int64_t>(field);
    // Subtracting from byteCount, known to be at least 8, avoids the overflow that 8 + length
    // could have. As this comes before the format's bound, a length of 200,000,000 in a 1,000-byte
    // file is headerPastEnd, not headerTooLong.
    if (byteCount - lengthFieldBytes < length) throw SafetensorsDefect(Kind::headerPastEnd, {}, byteCount, length);
    if (length > kSafetensorsMaximumHeaderBytes) throw SafetensorsDefect(Kind::headerTooLong, {}, byteCount, length);

    Json header;
    try {
        // Parses only the header's own bytes, not the data behind them. A length of 0 leaves the
        // parser nothing to read, which it refuses, so that ends as headerNotJson.
        header = Json::parse(bytes.begin() + lengthFieldBytes, bytes.begin() + lengthFieldBytes + length);
    } catch (const Json::exception&) {
        throw SafetensorsDefect(Kind::headerNotJson, {}, 0, 0, std::current_exception());
    }
    if (!header.is_object()) throw SafetensorsDefect(Kind::headerNotObject);
    std::map<std::string, SafetensorsTensor> tensors;
    const std::int64_t dataStart = lengthFieldBytes + length;
    for (const auto& [key, value] : header.items()) {
        // Skipped ahead of the object test, so it is accepted whatever its value, even under
        // NonObjectEntries::reject.
        if (key == "__metadata__") continue;
        if (!value.is_object()) {
            if (nonObjectEntries == NonObjectEntries::skip) continue;
            throw SafetensorsDefect(Kind::entryNotObject, key);
        }
        tensors[key] = tensorEntry(key, value, dataStart, byteCount);
    }
    // Has to wait until all entries are in, since JSON order need not be offset order. A skipped
    // non-object entry claims no bytes here.
    requireDataCovered(tensors, dataStart, byteCount);
    return tensors;
}

// Reads the length again with none of the checks, so it relies on readSafetensorsHeader having
// accepted these same bytes.
std::int64_t safetensorsDataStart(std::span<const std::uint8_t> bytes) {
    return lengthFieldBytes + static_cast<std::int64_t>(lengthField(bytes));
}

// Starts from 1, so an empty shape (a scalar) counts one element; {2, 3, 4} runs 2, 6, 24. An
// overflow at any step ends the count.
std::optional<std::int64_t> elementCount(std::span<const std::int64_t> shape) {
    std::int64_t count = 1;
    for (const std::int64_t dimension : shape)
        if (__builtin_mul_overflow(count, dimension, &count)) return std::nullopt;
    return count;
}

}  // namespace velomir

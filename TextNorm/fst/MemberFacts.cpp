/*
 * Decodes a grammar member into plain facts without using OpenFst. The bytes are inflated, then
 * one forward-only reader takes the header and every state with its arcs in file order, so fields
 * must be read exactly in the order they are stored. Damage that breaks the layout yields no
 * facts, whereas a readable grammar with unsuitable contents yields facts that the format check
 * then refuses.
 */
#include "TextNorm/fst/MemberFacts.hpp"

#include "TextNorm/fst/mod.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace textnorm::fst {
namespace {

// Little-endian reads over the payload; any read past its end marks the reader failed.
class PayloadReader {
public:
    // Keeps only a reference: the payload must outlive the reader.
    explicit PayloadReader(const std::vector<char>& bytes) : bytes_(bytes) {}

    template <typename Value>
    Value read() {
        Value value{};
        // The subtraction cannot wrap, since at_ never moves past the end. Failure is sticky:
        // later reads return zero, so a caller may read several fields and test failed() once.
        if (failed_ || bytes_.size() - at_ < sizeof(Value)) {
            failed_ = true;
            return value;
        }
        // Copied and not cast, because a field after a string may lie at an unaligned offset.
        std::memcpy(&value, bytes_.data() + at_, sizeof(Value));
        at_ += sizeof(Value);
        return value;
    }

    // An OpenFst string: an int32 length and the bytes; type names are short.
    std::string text() {
        const auto length = read<std::int32_t>();
        // The sign is tested before the cast, which would turn a negative length into a huge one.
        // "vector" takes 4 + 6 = 10 bytes in all.
        if (failed_ || length < 0 || length > 64 || bytes_.size() - at_ < static_cast<std::size_t>(length)) {
            failed_ = true;
            return {};
        }
        std::string value(bytes_.data() + at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return value;
    }

    std::size_t remaining() const { return bytes_.size() - at_; }
    bool failed() const { return failed_; }

private:
    const std::vector<char>& bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

static_assert(std::endian::native == std::endian::little, "OpenFst payloads are read in place as little-endian");

}  // namespace

// A default-constructed value fails here, as its magic is 0 and its start -1. Label 0, the empty
// label, is allowed.
bool MemberFacts::meetsEngineFormat() const {
    return magic == openFstMagic && fstType == "vector" && arcType == "standard" && version == 2 && flags == 0 &&
           start >= 0 && start < states && sortedByInputLabel && smallestLabel >= 0 && largestLabel <= 255 &&
           !negativeWeight && nextStatesInRange;
}

std::optional<MemberFacts> readMemberFacts(std::span<const unsigned char> member) {
    const auto inflated = inflateMember(member);
    if (!inflated) return std::nullopt;
    auto facts = readPayloadFacts(inflated->payload);
    // The payload does not carry this name, so it is added from the gzip header.
    if (facts) facts->storedName = inflated->storedName;
    return facts;
}

std::optional<MemberFacts> readPayloadFacts(const std::vector<char>& payload) {
    PayloadReader reader(payload);
    MemberFacts facts;
    facts.magic = reader.read<std::int32_t>();
    facts.fstType = reader.text();
    facts.arcType = reader.text();
    facts.version = reader.read<std::int32_t>();
    facts.flags = reader.read<std::int32_t>();
    facts.properties = reader.read<std::uint64_t>();
    facts.start = reader.read<std::int64_t>();
    facts.states = reader.read<std::int64_t>();
    // The value is dropped, but the read is needed to step over its eight bytes to the first
    // state.
    reader.read<std::int64_t>();  // the arc count of the header, not filled in
    // Each state takes at least 12 bytes: a count beyond that is no grammar.
    if (reader.failed() || facts.magic != openFstMagic || facts.states < 0 ||
        static_cast<std::uint64_t>(facts.states) > reader.remaining() / 12)
        return std::nullopt;
    bool anyLabel = false;
    for (std::int64_t state = 0; state < facts.states; ++state) {
        // The final weight; a non-final state stores infinity, which is not below zero.
        if (reader.read<float>() < 0) facts.negativeWeight = true;
        const auto arcs = reader.read<std::int64_t>();
        // An arc takes 16 bytes, four fields of four. With 40 bytes left, 2 arcs pass and 3 are
        // refused before the loop starts.
        if (reader.failed() || arcs < 0 || static_cast<std::uint64_t>(arcs) > reader.remaining() / 16)
            return std::nullopt;
        // Starts afresh for each state, as the order matters only within one; the lowest value
        // lets any first label pass.
        std::int32_t previousInput = std::numeric_limits<std::int32_t>::min();
        for (std::int64_t arc = 0; arc < arcs; ++arc) {
            const auto input = reader.read<std::int32_t>();
            const auto output = reader.read<std::int32_t>();
            const auto weight = reader.read<float>();
            const auto next = reader.read<std::int32_t>();
            // Equal labels in a row still count as sorted.
            if (input < previousInput) facts.sortedByInputLabel = false;
            previousInput = input;
            if (weight < 0) facts.negativeWeight = true;
            // Only noted, so that the walk goes on; with 3 states, a next state of 3 is already
            // out of range.
            if (next < 0 || next >= facts.states) facts.nextStatesInRange = false;
            const auto [low, high] = std::minmax(input, output);
            // The first arc sets both bounds. Starting from the default 0 would report labels
            // 97..122 as 0..122.
            facts.smallestLabel = anyLabel ? std::min(facts.smallestLabel, low) : low;
            facts.largestLabel = anyLabel ? std::max(facts.largestLabel, high) : high;
            anyLabel = true;
        }
        facts.arcs += arcs;
    }
    if (reader.failed()) return std::nullopt;
    return facts;
}

// The property bits and the next-state check are left out of the line.
std::string describe(std::string_view memberName, const MemberFacts& facts) {
    std::string line(memberName);
    line += ": stored name " + facts.storedName + ", magic " + std::to_string(facts.magic) + ", " + facts.fstType +
            ", " + facts.arcType + ", version " + std::to_string(facts.version) + ", flags " +
            std::to_string(facts.flags) + ", start " + std::to_string(facts.start) + ", " +
            std::to_string(facts.states) + " states, " + std::to_string(facts.arcs) + " arcs, " +
            (facts.sortedByInputLabel ? "arcs sorted by input label" : "arcs NOT sorted by input label") +
            ", labels " + std::to_string(facts.smallestLabel) + ".." + std::to_string(facts.largestLabel) + ", " +
            (facts.negativeWeight ? "a negative weight" : "no negative weight");
    return line;
}

}  // namespace textnorm::fst

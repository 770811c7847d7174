#pragma once
// What a grammar member holds, read from its bytes without OpenFst: the gzip header's stored
// name, the OpenFst binary header and a walk over every state and arc. The developer driver shows
// it (velomir-dev tn grammar-info) and the tests check every built-in member against the format
// the engine expects.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace textnorm::fst {

struct MemberFacts {
    std::string storedName;  // the file name in the gzip header
    std::int32_t magic = 0;
    std::string fstType;
    std::string arcType;
    std::int32_t version = 0;
    std::int32_t flags = 0;
    std::uint64_t properties = 0;
    std::int64_t start = -1;
    std::int64_t states = 0;
    std::int64_t arcs = 0;          // counted over the states
    bool sortedByInputLabel = true;  // within every state
    std::int32_t smallestLabel = 0;  // over input and output labels; 0 when there are no arcs
    std::int32_t largestLabel = 0;
    bool negativeWeight = false;     // an arc or final weight below zero
    bool nextStatesInRange = true;

    // The format the engine relies on: an OpenFst vector transducer with standard arcs, version
    // 2, no symbol tables, byte labels, arcs sorted by input label, a start state, no weight below
    // zero (so no cycle of empty inputs can lower a path's weight).
    bool meetsEngineFormat() const;
};

inline constexpr std::int32_t openFstMagic = 2125659606;

// The facts of an inflated payload (storedName left empty); nothing when it is no OpenFst binary
// file of the shape above. Every count is checked against the bytes that remain.
std::optional<MemberFacts> readPayloadFacts(const std::vector<char>& payload);
// Nothing when the bytes are no gzip member or the payload is no OpenFst binary file of the
// shape above (a header, then every state with its arcs).
std::optional<MemberFacts> readMemberFacts(std::span<const unsigned char> member);

// One line: "en_classify.fst: stored name en_classify.fst, magic 2125659606, vector, ...".
std::string describe(std::string_view memberName, const MemberFacts& facts);

}  // namespace textnorm::fst

#pragma once
// Centroid linkage of observation vectors by the nearest-neighbour method with a heap, behind a
// flat interface that nothing escapes from: every failure becomes a status.
//
// On success the first 4 × (n − 1) values of `output` hold one row per merge, in merge order:
// smaller node id, larger node id, centroid distance, observations in the new cluster. Node ids
// below n are observations; row j makes node n + j.
#include <cstddef>
#include <cstdint>

namespace velomir::CentroidLinkageStatus {
constexpr std::uint32_t success = 0;
constexpr std::uint32_t invalidArgument = 1;  // null pointer, or d = 0 with n > 0
constexpr std::uint32_t tooLarge = 2;         // n or d of 2^31 or more
constexpr std::uint32_t outputTooSmall = 3;
constexpr std::uint32_t outOfMemory = 4;
constexpr std::uint32_t failed = 5;  // a distance was not a number, or another standard failure
constexpr std::uint32_t unknownFailure = 255;
}  // namespace velomir::CentroidLinkageStatus

extern "C" std::uint32_t fastcluster_compute_centroid_linkage(const double* observations,
                                                              std::size_t n, std::size_t d,
                                                              double* output,
                                                              std::size_t outputCapacity) noexcept;

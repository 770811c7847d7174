#include "Platform/PulseAudio/SampleBlocks.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace pulsedesktop {
namespace {

// Fragments of any byte length, holes among them, come out as whole blocks in order.
TEST(SampleBlocks, CutsFragmentsOfAnyLengthIntoWholeBlocks) {
    std::vector<float> samples(11);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i + 1);
    std::string bytes(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));

    SampleBlocks blocks(4);
    std::vector<std::vector<float>> out;
    auto collect = [&](std::span<const float> block) { out.emplace_back(block.begin(), block.end()); };
    blocks.add(bytes.data(), 3, collect);        // part of the first sample
    blocks.add(bytes.data() + 3, 18, collect);   // its rest and four more, one half
    blocks.add(bytes.data() + 21, 23, collect);  // the rest of the eleven
    blocks.add(nullptr, 8, collect);             // a hole: two samples of silence
    blocks.add(bytes.data(), 2, collect);        // half a sample waits
    EXPECT_EQ(out, (std::vector<std::vector<float>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 0}}));

    // A flush hands over the unfinished block (the hole's second sample) and forgets the half
    // sample; the next block starts afresh, and a flush of nothing hands over nothing.
    out.clear();
    blocks.flush(collect);
    blocks.add(bytes.data() + 8, 16, collect);
    blocks.flush(collect);
    blocks.flush(collect);
    EXPECT_EQ(out, (std::vector<std::vector<float>>{{0}, {3, 4, 5, 6}}));
}

}  // namespace
}  // namespace pulsedesktop

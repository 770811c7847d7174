// The voice gate's settings as the environment gives them, and which chunks it hears as quiet.
#include "Velomir/ASR/Streaming/Nemotron/NemotronVoiceGate.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velomir::gatetest {
namespace {

using testing::ScopedVariable;

TEST(NemotronVoiceGate, ReadsItsThresholdAndHangoverStrictly) {
    struct Threshold {
        const char* value;
        float expected;
    };
    // Both bounds are exclusive, so "0" and "1" leave the gate off, as do blanks before the number
    // and text after it.
    for (const auto& c : {Threshold{nullptr, 0}, Threshold{"0", 0}, Threshold{"1", 0}, Threshold{"-0.5", 0},
                          Threshold{"1.5", 0}, Threshold{"abc", 0}, Threshold{" 0.01", 0}, Threshold{"0.01x", 0},
                          Threshold{"", 0}, Threshold{"0.01", 0.01f}, Threshold{"1e-2", 0.01f}, Threshold{"+0.5", 0.5f}}) {
        // Lives for one pass of the loop, so each row sees only its own value; a null pointer
        // stands for an absent variable.
        const ScopedVariable variable("VELOMIR_VAD_RMS_THRESHOLD", c.value);
        const auto gate = NemotronVoiceGate::fromEnvironment();
        EXPECT_EQ(gate.rmsThreshold, c.expected) << (c.value ? c.value : "(absent)");
        EXPECT_EQ(gate.isOn(), c.expected > 0);
    }
    struct Hangover {
        const char* value;
        std::int64_t expected;
    };
    // Rejected text gives the default 2 and is not clamped or cut short: "2.5" is not read as 2
    // digits' worth, and the number too large for 64 bits does not become the maximum. Rows
    // expecting 3 and 1 show that accepted values do replace the default.
    for (const auto& c : {Hangover{nullptr, 2}, Hangover{"0", 2}, Hangover{"-3", 2}, Hangover{"", 2}, Hangover{"x", 2},
                          Hangover{"2.5", 2}, Hangover{" 3", 2}, Hangover{"99999999999999999999", 2},
                          Hangover{"+3", 3}, Hangover{"1", 1}}) {
        const ScopedVariable variable("VELOMIR_VAD_HANGOVER_CHUNKS", c.value);
        EXPECT_EQ(NemotronVoiceGate::fromEnvironment().hangoverChunks, c.expected) << (c.value ? c.value : "(absent)");
    }
}

TEST(NemotronVoiceGate, ReadsTheEnvironmentOncePerProcessUntilReset) {
    // Settings may already be held from an earlier process() call in the same run, which would
    // hide the variable set below.
    NemotronVoiceGate::resetProcessSettings();
    {
        const ScopedVariable variable("VELOMIR_VAD_RMS_THRESHOLD", "0.25");
        EXPECT_EQ(NemotronVoiceGate::process().rmsThreshold, 0.25f);
    }
    EXPECT_EQ(NemotronVoiceGate::process().rmsThreshold, 0.25f);  // kept after the variable went
    NemotronVoiceGate::resetProcessSettings();
    // This call reads the environment again, so it relies on the variable being absent outside the
    // scope above.
    EXPECT_FALSE(NemotronVoiceGate::process().isOn());
}

TEST(NemotronVoiceGate, AChunkAtTheThresholdIsNotQuiet) {
    const NemotronVoiceGate gate{0.5f, 2};
    // For a constant signal the RMS equals the sample's magnitude. 0.5 and its square 0.25 are
    // exact in binary, so the first chunk sits right on the threshold, while 0.49 falls just
    // below.
    const std::vector<float> atThreshold(1280, 0.5f), below(1280, 0.49f);
    EXPECT_FALSE(gate.isQuiet(atThreshold));
    EXPECT_TRUE(gate.isQuiet(below));
    EXPECT_TRUE(gate.isQuiet({}));
    EXPECT_FALSE(gate.allowsPrefetch(below));
    // An empty chunk is quiet, so it blocks the prefetch only while the gate is on.
    EXPECT_FALSE(gate.allowsPrefetch({}));
    EXPECT_TRUE(NemotronVoiceGate{}.allowsPrefetch({}));  // the gate off prefetches anything
}

}  // namespace
}  // namespace velomir::gatetest

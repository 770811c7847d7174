/*
 * Puts unknown numbers into the three enum fields and expects refusals that name the field and the
 * number, then checks that a valid configuration passes and how configurations print.
 */
#include "Velomir/VAD/Enhancement/LocalVqeConfig.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(LocalVqeConfigValidation, RefusesACaseNoModelFileBelongsTo) {
    using EnhancerCase = testing::ConfigRefusalCase<LocalVqeConfig>;
    // Each case changes one field of the valid defaults, so the refusal can only come from that
    // field.
    testing::expectConfigRefusals<LocalVqeError>(
        LocalVqeConfig::defaults(),
        std::vector<EnhancerCase>{
            {[](LocalVqeConfig& c) { c.variant = static_cast<LocalVqeVariant>(7); }, {"variant", "got 7"}},
            {[](LocalVqeConfig& c) { c.chunk = static_cast<LocalVqeChunk>(-1); }, {"chunk", "got -1"}},
            {[](LocalVqeConfig& c) { c.computeUnits = static_cast<coreml::MLComputeUnits>(42); },
             {"computeUnits", "got 42"}},
        });
    // Differs from the defaults in all three fields, so describe() is checked with two values for
    // each.
    LocalVqeConfig realtime{LocalVqeVariant::v12, LocalVqeChunk::realtime16ms, coreml::MLComputeUnits::all};
    EXPECT_NO_THROW(realtime.validate());
    EXPECT_EQ(realtime.describe(), "variant=v1.2, chunk=16ms, computeUnits=all");
    EXPECT_EQ(LocalVqeConfig::defaults().describe(), "variant=v1.3, chunk=256ms, computeUnits=cpuOnly");
}

}  // namespace
}  // namespace velomir

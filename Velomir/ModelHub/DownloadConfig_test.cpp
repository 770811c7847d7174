#include "Velomir/ModelHub/DownloadConfig.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

TEST(DownloadConfigValidation, RefusesATimeOutOrStallWindowThatIsNoDuration) {
    using DownloadCase = testing::ConfigRefusalCase<DownloadConfig>;
    testing::expectConfigRefusals<std::invalid_argument>(
        DownloadConfig::defaults(),
        std::vector<DownloadCase>{
            {[](DownloadConfig& c) { c.timeout = 0; }, {"timeout must be a positive number of seconds, got 0.0"}},
            {[](DownloadConfig& c) { c.timeout = std::numeric_limits<double>::quiet_NaN(); }, {"timeout", "got nan"}},
            {[](DownloadConfig& c) { c.stallWindow = std::numeric_limits<double>::quiet_NaN(); },
             {"stallWindow", "got nan"}},
        });
    // No stall check and one file at a time are settings, not faults.
    DownloadConfig quiet = DownloadConfig::defaults();
    quiet.stallWindow = 0;
    quiet.minStallBytes = 0;
    quiet.maxConcurrentFiles = 0;
    EXPECT_NO_THROW(quiet.validate());
    EXPECT_EQ(DownloadConfig::defaults().describe(),
              "timeout=1800.0, minStallBytes=1048576, stallWindow=120.0, maxConcurrentFiles=4");
}

}  // namespace
}  // namespace velomir

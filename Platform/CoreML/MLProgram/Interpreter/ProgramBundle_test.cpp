// A program's load and the panel road VELOMIR_PANEL_ROAD forces: a value that names no road this
// processor runs fails the load with the variable's reason, before the program is read; any
// other leaves the load to the program's own faults. The test runs itself again in a process of
// its own with a name that is no road (the roads are chosen once a process).
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/ProgramBundle.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/Foundation/Process.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace coreml::mlprogram {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// VELOMIR_PANEL_ROAD naming no road this processor runs, or VELOMIR_QUANTIZED_ACTIVATION_BITS
// naming no width, fails a program's load with the variable's reason; this run's own values
// are checked here, and each refused value again in a child run of this test.
TEST(PanelRoadVariable, ARoadTheProcessorLacksFailsAProgramsLoadWithItsReason) {
    const char *road = std::getenv(kPanelRoadVariable), *bits = std::getenv(kActivationBitsVariable);
    std::string refusedBy;
    try {
        panelRoadForcedBy(road, thisPanelProcessor());
    } catch (const std::invalid_argument&) {
        refusedBy = std::string(kPanelRoadVariable) + "=" + road + ": ";
    }
    if (refusedBy.empty()) try {
            activationBitsForcedBy(bits);
        } catch (const std::invalid_argument&) {
            refusedBy = std::string(kActivationBitsVariable) + "=" + bits + ": ";
        }
    try {
        loadProgram(Program{}, BundleMetadata{}, "empty.mlmodelc", {}, "model.mil", "metadata.json");
        ADD_FAILURE() << "a program without functions loaded";
    } catch (const MLModelError& error) {
        if (!refusedBy.empty()) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
            EXPECT_THAT(error.what(), HasSubstr(refusedBy));
        } else {
            EXPECT_THAT(error.what(), Not(HasSubstr(kPanelRoadVariable)));
            EXPECT_THAT(error.what(), Not(HasSubstr(kActivationBitsVariable)));
        }
    }
    if (road || bits) return;
    for (const auto& [variable, value] : {std::pair{kPanelRoadVariable, "no-such-road"}, std::pair{kActivationBitsVariable, "4"}}) {
        foundation::ProcessOptions refused;
        refused.environment = {{variable, value}};
        refused.timeLimitSeconds = 60;
        const foundation::ProcessResult again = foundation::runProcess(
            {std::filesystem::read_symlink("/proc/self/exe").string(),
             "--gtest_filter=PanelRoadVariable.ARoadTheProcessorLacksFailsAProgramsLoadWithItsReason"},
            refused);
        EXPECT_TRUE(again.succeeded()) << variable << ": " << again.standardOutput << again.standardError;
        EXPECT_THAT(again.standardOutput, HasSubstr("[  PASSED  ] 1 test")) << variable;
    }
}

}  // namespace
}  // namespace coreml::mlprogram

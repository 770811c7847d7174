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

namespace coreml::mlprogram {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(PanelRoadVariable, ARoadTheProcessorLacksFailsAProgramsLoadWithItsReason) {
    const char* value = std::getenv(kPanelRoadVariable);
    bool refused = false;
    try {
        panelRoadForcedBy(value, thisPanelProcessor());
    } catch (const std::invalid_argument&) {
        refused = true;
    }
    try {
        loadProgram(Program{}, BundleMetadata{}, "empty.mlmodelc", {}, "model.mil", "metadata.json");
        ADD_FAILURE() << "a program without functions loaded";
    } catch (const MLModelError& error) {
        if (refused) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::unsupported);
            EXPECT_THAT(error.what(), HasSubstr(std::string(kPanelRoadVariable) + "=" + value + ": "));
        } else {
            EXPECT_THAT(error.what(), Not(HasSubstr(kPanelRoadVariable)));
        }
    }
    if (value) return;
    foundation::ProcessOptions noRoad;
    noRoad.environment = {{kPanelRoadVariable, "no-such-road"}};
    noRoad.timeLimitSeconds = 60;
    const foundation::ProcessResult again = foundation::runProcess(
        {std::filesystem::read_symlink("/proc/self/exe").string(),
         "--gtest_filter=PanelRoadVariable.ARoadTheProcessorLacksFailsAProgramsLoadWithItsReason"},
        noRoad);
    EXPECT_TRUE(again.succeeded()) << again.standardOutput << again.standardError;
    EXPECT_THAT(again.standardOutput, HasSubstr("[  PASSED  ] 1 test"));
}

}  // namespace
}  // namespace coreml::mlprogram

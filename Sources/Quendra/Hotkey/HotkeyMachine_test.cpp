/*
 * Plays each script on its own machine and checks the action after every step, then the state left
 * at the end.
 */
#include "Sources/Quendra/Hotkey/HotkeyMachine.hpp"

#include "Sources/Quendra/Hotkey/HotkeyEdgeCases.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(HotkeyMachineTest, ScriptedEventsGiveTheirActions) {
    for (const auto& script : testing::keyScripts::all()) {
        SCOPED_TRACE(script.name);
        // Built anew for each script, so no held key or Shift carries over.
        HotkeyMachine machine{script.choice};
        for (size_t i = 0; i < script.steps.size(); ++i)
            EXPECT_EQ(machine.handle(script.steps[i].input), script.steps[i].action) << "step " << i;
        EXPECT_EQ(machine.shiftHeld, script.shiftHeldAtEnd);
        EXPECT_EQ(machine.isDown, script.downAtEnd);
    }
}

}  // namespace
}  // namespace quendra

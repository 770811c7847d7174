/*
 * Checks both decisions directly with literal values, without audio, timers or files. The verdict
 * is covered by a table whose rows sit on either side of each limit, and the model step by one
 * expectation for each combination tried.
 */
#include "Sources/Quendra/Onboarding/MicVerdict.hpp"

#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(MicVerdict, DecidesFromDevicesPermissionAndTheLevelHistory) {
    const std::vector<Microphone> one{{"usb-uid", "Blue Yeti"}};
    const std::vector<Microphone> none;
    using P = PermissionState;
    using V = MicVerdict;
    // One row of the table: the five arguments in the order the function takes them, then the
    // verdict expected.
    struct Case {
        const char* what;
        // A reference to one of the two lists above, which outlive the table.
        const std::vector<Microphone>& devices;
        P permission;
        std::vector<float> levels;
        bool anySound;
        double seconds;
        V verdict;
    };
    // Several rows would match a later rule too, which pins the order: levels of 0.9 three times
    // over would be heard, but a missing device or a denied permission is found first.
    const Case cases[] = {
        {"no devices before the permission", none, P::notAsked, {}, false, 10, V::noDevice},
        {"no devices even when granted", none, P::granted, {0.9f, 0.9f, 0.9f}, true, 1, V::noDevice},
        {"waiting reads not asked", one, P::waiting, {}, false, 0, V::notAsked},
        {"denied whatever the levels", one, P::denied, {0.9f, 0.9f, 0.9f}, true, 1, V::denied},
        {"a blip is no voice", one, P::granted, {0.9f, 0.9f, 0.1f, 0.9f}, true, 0.4, V::listening},
        {"three at the threshold", one, P::granted, {0.35f, 0.35f, 0.35f}, true, 0.3, V::heard},
        {"just under it", one, P::granted, {0.35f, 0.349f, 0.35f, 0.35f}, true, 0.4, V::listening},
        {"heard early stays heard", one, P::granted, {0.5f, 0.6f, 0.7f, 0, 0, 0, 0}, true, 20, V::heard},
        {"zeros before 4 s", one, P::granted, {0, 0}, false, 3.9, V::listening},
        {"zeros from 4 s", one, P::granted, {0, 0}, false, 4, V::silent},
        {"sound without voice before 8 s", one, P::granted, {0.2f}, true, 7.9, V::listening},
        {"sound without voice from 8 s", one, P::granted, {0.2f}, true, 8, V::quiet},
    };
    // The row's description is printed on a failure, since the line number is the same for all
    // rows.
    for (const auto& c : cases)
        EXPECT_EQ(decideMicVerdict(c.devices, c.permission, c.levels, c.anySound, c.seconds), c.verdict) << c.what;
}

TEST(MicVerdict, TheModelStepFollowsTheStatusAndTheFilesOnDisk) {
    // The status outranks the disk: ready holds even with no files reported, and failed even with
    // them present.
    EXPECT_EQ(decideModelStep(ModelStatus::ready(), false), ModelStep::ready);
    EXPECT_EQ(decideModelStep(ModelStatus::failed("offline"), true), ModelStep::failed);
    EXPECT_EQ(decideModelStep(ModelStatus::loading(), std::nullopt), ModelStep::checking);
    EXPECT_EQ(decideModelStep(ModelStatus::loading(), false), ModelStep::downloading);
    EXPECT_EQ(decideModelStep(ModelStatus::loading(), true), ModelStep::loading);
}

}  // namespace
}  // namespace quendra

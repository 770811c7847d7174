#include "Sources/Quendra/Settings/DevFeature.hpp"

#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quendra {
namespace {

TEST(DevFeature, RawValuesAreExactAndCaseSensitive) {
    for (DevFeature feature : foundation::allCases<DevFeature>())
        EXPECT_EQ(foundation::fromRawValue<DevFeature>(foundation::rawValue(feature)), feature);
    EXPECT_EQ(foundation::rawValue(DevFeature::newReplies), "newReplies");
    EXPECT_EQ(foundation::fromRawValue<DevFeature>("powerswitch"), std::nullopt);
    EXPECT_EQ(foundation::fromRawValue<DevFeature>(""), std::nullopt);
    EXPECT_FALSE(DevFeatures::marksShown);
}

// Only the five optional power commands belong to a developer feature; the privacy command is
// offered in every build. The withheld set comes from that one table.
TEST(DevFeature, FiveVoiceCommandsBelongToAFeature) {
    const std::map<VoiceCommand, DevFeature> gated = {
        {VoiceCommand::switchApp, DevFeature::powerSwitch}, {VoiceCommand::goBack, DevFeature::powerBack},
        {VoiceCommand::tab, DevFeature::powerTab},          {VoiceCommand::shortcut, DevFeature::powerShortcut},
        {VoiceCommand::setting, DevFeature::powerSettings}};
    for (VoiceCommand command : foundation::allCases<VoiceCommand>()) {
        auto found = gated.find(command);
        EXPECT_EQ(VoiceCommands::devFeature(command),
                  found == gated.end() ? std::nullopt : std::optional<DevFeature>(found->second))
            << foundation::rawValue(command);
        EXPECT_EQ(VoiceCommands::developerCommands().count(command), found == gated.end() ? 0u : 1u);
    }
}

}  // namespace
}  // namespace quendra

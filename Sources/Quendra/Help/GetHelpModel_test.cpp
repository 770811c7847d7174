/*
 * Checks the state behind the Get Help cards with hand-made findings and no log: which lead stands
 * after a result or a "Not now", and how asking, picking and stepping back move the picks. The
 * fixture's sources yield nothing, so results arrive through setResult alone. The last test covers
 * cutting log text into placeholders and plain text.
 */
#include "Sources/Quendra/Help/GetHelpModel.hpp"

#include "Sources/Quendra/Help/HelpFixtures.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace quendra::testing::help;

class GetHelpModelTest : public ::testing::Test {
protected:
    // Declared before the model, which is given a reference to it and must be destroyed first.
    MemoryStore defaults;
    GetHelpModel model{defaults, [] { return std::optional<std::string>(); }, [] { return std::optional<LiveSettings>(); }};
    int changes = 0;
    // Immediate delivery counts a change during the call itself, so tests can compare counts with
    // no loop running.
    foundation::Subscription watching = model.subscribeWillChange([this] { ++changes; }, foundation::Delivery::immediate);
    std::string firstCard() const { return model.cards() && !model.cards()->empty() ? GetHelp::printed(model.cards()->front()) : "none"; }
};

TEST_F(GetHelpModelTest, StartsWithNoCardsAtAll) {
    EXPECT_FALSE(model.cards());
    EXPECT_FALSE(model.lead());
    EXPECT_TRUE(model.picks().empty());
}

TEST_F(GetHelpModelTest, TheLeadFollowsTheResultAndNotNow) {
    LogCheck::Result log = result({finding("R5")});
    model.setResult(log);
    ASSERT_TRUE(model.lead());
    model.notNow(model.lead()->key);
    EXPECT_FALSE(model.lead());
    EXPECT_EQ(defaults.string(kGetHelpNotNowKey), "R5@2026-11-05T10:00:00Z");
    model.setResult(log);
    EXPECT_FALSE(model.lead());  // the same sighting stays aside
    // The key joins the finding's id and a stamp, so 11:00 gives a key other than the stored one
    // for 10:00.
    model.setResult(result({finding("R5", {"2026-11-05T11:00:00Z"})}));
    EXPECT_TRUE(model.lead());  // a new sighting leads again
    model.setResult(std::nullopt);
    EXPECT_FALSE(model.lead());
    defaults.set(DefaultsValue(int64_t{3}), kGetHelpNotNowKey);  // not a text: counts as none
    model.setResult(log);
    EXPECT_TRUE(model.lead());
}

TEST_F(GetHelpModelTest, AskPickAndBackWalkTheChoices) {
    model.ask("can i use a different key to dictate", std::nullopt);
    // The question's words settle both choices, so asking alone lands two levels deep.
    EXPECT_EQ(model.picks(), (std::vector<int>{0, 0}));
    EXPECT_EQ(firstCard(), "howTo(hotkey, back: \"Which shortcut?\")");
    model.back();
    EXPECT_EQ(firstCard(), "choice(which-shortcut, back: \"Which key do you mean?\")");
    model.pick(7);  // beyond the options: the choice again
    EXPECT_EQ(firstCard(), "choice(which-shortcut, back: \"Which key do you mean?\")");
    model.back();
    model.back();
    // Counted once the picks are used up, so the rise comes from the extra back alone.
    int before = changes;
    model.back();  // nothing to remove: a fresh list all the same
    EXPECT_GT(changes, before);
    EXPECT_EQ(firstCard(), "choice(which-key, back: nil)");
    model.ask("can i use a different key to dictate", GetHelp::Guess(GetHelp::Confident{"hotkey"}));
    EXPECT_EQ(model.picks(), (std::vector<int>{0, 0}));  // a chip asks again: its words pick again
}

TEST(HighlightMasks, MarksThePlaceholdersOnly) {
    using GetHelp::MaskedSpan;
    EXPECT_EQ(GetHelp::highlightMasks("mic Device B (usb) said <phrase> in /Users/~/x or /home/~/y"),
              (std::vector<MaskedSpan>{{"mic ", false}, {"Device B (usb)", true}, {" said ", false}, {"<phrase>", true},
                                       {" in ", false}, {"/Users/~", true}, {"/x or ", false}, {"/home/~", true}, {"/y", false}}));
    // A lower-case device letter is no placeholder, and neither is this bracketed name; unmarked
    // text stays one span.
    EXPECT_EQ(GetHelp::highlightMasks("Device b and <name>"), (std::vector<MaskedSpan>{{"Device b and <name>", false}}));
    EXPECT_TRUE(GetHelp::highlightMasks("").empty());
}

}  // namespace
}  // namespace quendra

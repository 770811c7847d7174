/*
 * Checks the search for taken keys and its two texts against a fake keyboard that holds a fixed
 * set of key and modifier pairs. The fake also notes each question, so the tests can check which
 * keys were asked about and in what order.
 */
#include "Sources/Quendra/Hotkey/TakenKeys.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Platform/AppKit/Events.hpp"

namespace quendra {
namespace {

using namespace appkit::ModifierFlag;

// A keyboard whose other programs hold the listed keys; `known` false plays a backend that
// cannot tell (Wayland).
class HeldKeys final : public appkit::KeyboardEvents {
public:
    explicit HeldKeys(std::set<std::pair<uint16_t, uint64_t>> held, bool known = true)
        : held_(std::move(held)), known_(known) {}
    uint64_t modifierFlags() const override { return 0; }
    bool canPostEvents() const override { return false; }
    bool postKey(std::optional<int32_t>, uint16_t, bool, uint64_t) override { return false; }
    std::optional<bool> isKeyTakenElsewhere(uint16_t keyCode, uint64_t flags) const override {
        // Noted before the known check, so questions to a backend that cannot tell are counted as
        // well.
        asked.push_back({keyCode, flags});
        if (!known_) return std::nullopt;
        // Code and flags must both match: a held Ctrl+Alt+W does not make W alone taken.
        return held_.count({keyCode, flags}) > 0;
    }
    foundation::ObserverToken addGlobalMonitor(appkit::EventMask, std::function<void(const appkit::Event&)>) override {
        return {};
    }
    foundation::ObserverToken addLocalMonitor(appkit::EventMask,
                                              std::function<std::optional<appkit::Event>(const appkit::Event&)>) override {
        return {};
    }
    // Mutable because the question is a const method that still has to record itself.
    mutable std::vector<std::pair<uint16_t, uint64_t>> asked;

private:
    std::set<std::pair<uint16_t, uint64_t>> held_;
    bool known_;
};

TEST(TakenKeysTest, EveryGlobalKeyIsAskedAndTheTakenOnesNamed) {
    HeldKeys none({});
    EXPECT_TRUE(takenGlobalKeys(none, HotkeyChoice::rightOption()).empty());
    // Right Alt is asked without modifiers, then the two chords with Ctrl and Alt, even though
    // nothing is held.
    EXPECT_EQ(none.asked, (std::vector<std::pair<uint16_t, uint64_t>>{{61, 0}, {13, control | option}, {9, control | option}}));
    EXPECT_EQ(takenKeysLogLine({}), std::nullopt);
    EXPECT_EQ(takenKeysNotice({}), std::nullopt);

    HeldKeys desktop({{13, control | option}, {105, 0}});
    const auto taken = takenGlobalKeys(desktop, HotkeyChoice::key(105));
    ASSERT_EQ(taken, (std::vector<TakenKey>{{"F13", "dictation"}, {"Ctrl+Alt+W", "wake word listening on or off"}}));
    EXPECT_EQ(takenKeysLogLine(taken), "hotkey: F13 (dictation) and Ctrl+Alt+W (wake word listening on or off) are held by "
                                       "another program, which acts on it too: the X server refused to grab them");
    // Passing the second entry alone checks the wording for a single key, without the "and".
    EXPECT_EQ(takenKeysNotice({taken[1]}),
              "Another program also uses Ctrl+Alt+W (wake word listening on or off), so pressing it does that program's "
              "action too. Remove or change that shortcut in your desktop's keyboard settings.");

    // A mouse button is never asked; a backend that cannot tell finds nothing taken.
    HeldKeys unknown({}, false);
    EXPECT_TRUE(takenGlobalKeys(unknown, HotkeyChoice::mouse(3)).empty());
    // Just the two chords were asked about; the mouse button was skipped.
    EXPECT_EQ(unknown.asked.size(), 2u);
}

}  // namespace
}  // namespace quendra

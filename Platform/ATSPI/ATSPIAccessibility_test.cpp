// The AT-SPI backend against a real GTK window on the X server and accessibility bus of
// scripts/desktop-test (skipped without them).
#include "Platform/ATSPI/ATSPIAccessibility.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "Platform/ATSPI/AccessibilityStatus.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Process.hpp"

namespace accessibility {
namespace {

using Clock = std::chrono::steady_clock;

// Tests the condition before the clock, so it runs at least once even with a limit of zero. The
// time a condition itself takes is not cut short, so a slow one can overrun the limit.
bool waitFor(const std::function<bool()>& condition, double seconds) {
    const auto start = Clock::now();
    while (!condition()) {
        if (foundation::secondsSince(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// testing/text_field_window.py: a GTK window whose text field has the focus.
class TextFieldWindow {
public:
    // The source directory variable must be set, since a std::string cannot be built from a null
    // pointer; the fixture's SetUp skips the test before a window is made without it.
    explicit TextFieldWindow(bool password)
        : process_({"/usr/bin/python3",
                    std::string(std::getenv("QUENDRA_SOURCE_DIR")) + "/Platform/ATSPI/testing/text_field_window.py",
                    password ? "--password" : "--plain"}) {}
    // This body runs before process_ is destroyed, so the signal goes out while the child is still
    // held.
    ~TextFieldWindow() { kill(process_.processIdentifier(), SIGCONT); }  // a stopped window can end

    // The output is collected across polls because "ready" may arrive in pieces. An exit of the
    // child also ends the wait, so that a script that fails at once does not cost 30 s; the second
    // search then tells a ready window from an ended one.
    bool waitUntilReady() {
        return waitFor([this] {
            output_ += process_.readAvailable();
            return output_.find("ready") != std::string::npos || process_.exitResult().has_value();
        }, 30) && output_.find("ready") != std::string::npos;
    }
    int32_t pid() const { return process_.processIdentifier(); }
    // SIGSTOP cannot be caught or ignored: the process stays alive with its window but answers
    // nothing, which is what a hung application looks like to a reader.
    void stop() const { kill(process_.processIdentifier(), SIGSTOP); }

private:
    foundation::ChildProcess process_;
    std::string output_;
};

class ATSPIAccessibilityTest : public testing::Test {
protected:
    void SetUp() override {
        // The last check asks whether the switch could be read, not whether it is on: an optional
        // holding false is still present, so a session with accessibility off runs the tests.
        if (!std::getenv("DISPLAY") || !std::getenv("QUENDRA_SOURCE_DIR") || !readAccessibilityEnabled(1000))
            GTEST_SKIP() << "needs the display and accessibility bus of scripts/desktop-test";
    }

    // Made at the first use, after the check above: it switches the session's accessibility on.
    static AccessibilityService& service() { return systemAccessibility(); }

    std::optional<std::string> text(const Element& element, const char* attribute) {
        auto result = service().copyAttributeValue(element, attribute);
        // An error, a missing value and a value of another type all become nullopt, so a
        // comparison with an expected string fails for each of them, while an empty string stays
        // distinct.
        if (result.error != AXError::success || !result.value || !result.value->text()) return std::nullopt;
        return *result.value->text();
    }
    std::optional<Element> element(const Element& of, const char* attribute) {
        auto result = service().copyAttributeValue(of, attribute);
        if (result.error != AXError::success || !result.value || !result.value->element()) return std::nullopt;
        return *result.value->element();
    }
    // The system-wide focused element once it is in the window's process.
    std::optional<Element> focusedElementOf(const TextFieldWindow& window) {
        // Overwritten at each poll, so after a time-out it can hold an element of another process;
        // the check after the wait drops that one, and callers see either the window's own element
        // or none.
        std::optional<Element> focused;
        waitFor([&] {
            focused = element(service().systemWideElement(), Attribute::focusedUIElement);
            return focused && focused->processIdentifier() == window.pid();
        }, 20);
        if (focused && focused->processIdentifier() != window.pid()) focused.reset();
        return focused;
    }
    // The first element of the tree under `top` (breadth first) with the role.
    std::optional<Element> findByRole(const Element& top, const std::string& role) {
        // Serves as queue and visited list in one. It is walked by index because the insert may
        // reallocate and would invalidate iterators.
        std::vector<Element> waiting{top};
        // At most 200 elements are looked at, which ends the search in a very large tree or one
        // that loops back on itself.
        for (size_t next = 0; next < waiting.size() && next < 200; ++next) {
            if (text(waiting[next], Attribute::role) == role) return waiting[next];
            auto children = service().copyAttributeValue(waiting[next], Attribute::children);
            if (children.value && children.value->elements())
                waiting.insert(waiting.end(), children.value->elements()->begin(), children.value->elements()->end());
        }
        return std::nullopt;
    }
};

TEST_F(ATSPIAccessibilityTest, TheFocusedTextFieldGivesItsRoleValueSelectionAndProcess) {
    TextFieldWindow window(false);
    ASSERT_TRUE(window.waitUntilReady());
    auto focused = focusedElementOf(window);
    ASSERT_TRUE(focused) << "the window's field never showed up as the focused element";

    EXPECT_EQ(text(*focused, Attribute::role), "AXTextField");
    // A plain field has a role but no subrole, which is reported as noValue rather than as an
    // empty string.
    EXPECT_EQ(service().copyAttributeValue(*focused, Attribute::subrole).error, AXError::noValue);
    EXPECT_EQ(text(*focused, Attribute::value), "hello world");
    EXPECT_EQ(text(*focused, Attribute::selectedText), "world");
    auto range = service().copyAttributeValue(*focused, Attribute::selectedTextRange);
    ASSERT_TRUE(range.value && range.value->range());
    // In "hello world" the word "world" starts at offset 6 and is 5 long, so the selection ends at
    // 11, where the caret is expected and which is also the character count.
    EXPECT_EQ(*range.value->range(), (TextRange{6, 5}));
    EXPECT_EQ(service().copyAttributeValue(*focused, Attribute::caretOffset).value, Value{int64_t{11}});
    EXPECT_EQ(service().copyAttributeValue(*focused, Attribute::numberOfCharacters).value, Value{int64_t{11}});
    // The search for an editable ancestor begins at the element itself, so an editable field is
    // its own answer.
    EXPECT_EQ(element(*focused, Attribute::editableAncestor), focused);
    // What the reply picker reads beside the text: the description and the frame on the screen.
    EXPECT_EQ(text(*focused, Attribute::description), "Message text");
    auto position = service().copyAttributeValue(*focused, Attribute::position);
    auto size = service().copyAttributeValue(*focused, Attribute::size);
    // Only the presence of a position is checked, since where the window lands is not fixed; the
    // size must be positive.
    ASSERT_TRUE(position.value && position.value->point());
    ASSERT_TRUE(size.value && size.value->size());
    EXPECT_GT(size.value->size()->width, 0);
    EXPECT_GT(size.value->size()->height, 0);

    // The application of the process knows the same focused element and its window.
    const Element application = service().applicationElement(window.pid());
    EXPECT_EQ(element(application, Attribute::focusedUIElement), focused);
    auto fieldWindow = element(*focused, Attribute::window);
    ASSERT_TRUE(fieldWindow);
    EXPECT_EQ(fieldWindow->processIdentifier(), window.pid());
    EXPECT_EQ(text(*fieldWindow, Attribute::role), "AXWindow");
    EXPECT_EQ(text(*fieldWindow, Attribute::title), "Quendra accessibility test");
    EXPECT_EQ(element(application, Attribute::focusedWindow), fieldWindow);
    // The browser tree switch has no counterpart: its set is refused.
    EXPECT_EQ(service().setAttributeValue(application, Attribute::manualAccessibility, Value{true}),
              AXError::attributeUnsupported);

    // The window's tree leads down to the field, as the read-aloud picker walks it.
    EXPECT_EQ(findByRole(*fieldWindow, "AXTextField"), focused);
    auto windows = service().copyAttributeValue(application, Attribute::children);
    ASSERT_TRUE(windows.value && windows.value->elements());
    EXPECT_EQ(windows.value->elements()->size(), 1u);
}

TEST_F(ATSPIAccessibilityTest, APasswordFieldGivesNoTextAway) {
    TextFieldWindow window(true);
    ASSERT_TRUE(window.waitUntilReady());
    auto focused = focusedElementOf(window);
    ASSERT_TRUE(focused);
    EXPECT_EQ(text(*focused, Attribute::subrole), "AXSecureTextField");
    // Length, caret and range are covered beside the text itself, since each of them would tell
    // something about the password. All five are refused by the role check that comes before the
    // text interface is asked for.
    for (const char* secret : {Attribute::value, Attribute::selectedText, Attribute::selectedTextRange,
                               Attribute::caretOffset, Attribute::numberOfCharacters}) {
        auto result = service().copyAttributeValue(*focused, secret);
        EXPECT_EQ(result.error, AXError::attributeUnsupported) << secret;
        EXPECT_FALSE(result.value) << secret;
    }
}

TEST_F(ATSPIAccessibilityTest, TrustIsTheSessionSwitchAndAskingTurnsItOn) {
    // Holds at the start because creating the service turned the switch on.
    EXPECT_TRUE(service().isProcessTrusted(false));
    // Changes the switch past the service, so the next answer has to come from the session's
    // current state and not from a remembered one.
    ASSERT_TRUE(writeAccessibilityEnabled(false, 1000));
    EXPECT_FALSE(service().isProcessTrusted(false));
    EXPECT_TRUE(service().isProcessTrusted(true));
    // Reads the switch directly to confirm that prompting changed the session itself; it also
    // leaves accessibility on for tests that follow.
    EXPECT_EQ(readAccessibilityEnabled(1000), true);
}

TEST_F(ATSPIAccessibilityTest, AHungApplicationAnswersNothingWithinTheTimeLimit) {
    TextFieldWindow window(false);
    ASSERT_TRUE(window.waitUntilReady());
    // The element is obtained before the process is stopped, as the lookup needs the application's
    // answers.
    auto focused = focusedElementOf(window);
    ASSERT_TRUE(focused);
    const Element application = service().applicationElement(window.pid());
    window.stop();

    constexpr float limit = 0.5f;
    constexpr double margin = 3;  // generous for a loaded machine: a hang would take far longer
    // The three pairs take the three routes through a read: an ordinary object, an application
    // found by its pid, and the system-wide focus.
    for (const auto& [element, attribute] : {std::pair{*focused, Attribute::value},
                                             std::pair{application, Attribute::focusedUIElement},
                                             std::pair{service().systemWideElement(), Attribute::focusedUIElement}}) {
        // Time-outs belong to single elements, so each one gets its own. With 0.5 s and the
        // service's 0.5 s of slack a read should return after about 1 s, well under the 3.5 s
        // allowed here.
        service().setMessagingTimeout(element, limit);
        const auto start = Clock::now();
        auto result = service().copyAttributeValue(element, attribute);
        EXPECT_LT(foundation::secondsSince(start), limit + margin) << attribute;
        EXPECT_EQ(result.error, AXError::cannotComplete) << attribute;
        EXPECT_FALSE(result.value) << attribute;
    }
    // Nothing else waits behind the hung application.
    const auto start = Clock::now();
    // Uses the same worker thread as the reads before it. The call itself gives up after 2.5 s,
    // and the stopped window must not change the session's trust.
    EXPECT_TRUE(service().isProcessTrusted(false));
    EXPECT_LT(foundation::secondsSince(start), margin);
}

}  // namespace
}  // namespace accessibility

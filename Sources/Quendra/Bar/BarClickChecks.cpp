/*
 * Takes one bar through recording, a flashed message, dictionary notices and hiding, and compares
 * after each step whether its panel takes clicks. The order matters, as each step starts from the
 * state the one before it left behind.
 */
#include "Sources/Quendra/Bar/BarClickChecks.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/SelfTestBar.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddChecks.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"

namespace quendra {
namespace {

std::string printed(bool value) { return value ? "true" : "false"; }

bool takesClicks(const Overlay& bar) { return !bar.panel().ignoresMouseEvents(); }

WordNotices::Content newWordNotice(WordNotices::Kind kind, const char* term, const char* heard) {
    return WordNotices::newWordsNotice({kind, {{term, heard, DictionaryAutoAdd::selfTestNow()}}});
}

void record(Overlay& bar) {
    bar.showRecording(std::nullopt, "Right Alt", false, std::nullopt, std::nullopt, [] { return 0.0f; });
}

}  // namespace

void barClickChecks(int& failures) {
    using DictionaryAutoAdd::selfTestCheck;
    // Declared first because the bar is only borrowed from it by reference.
    SelfTestBar selfTestBar;
    Overlay& bar = selfTestBar.bar();
    auto nothing = [](WordNotices::Button) {};

    record(bar);
    selfTestCheck("bar: recording bar is click-through", printed(takesClicks(bar)), "false", failures);
    bar.flash("Sent", false, std::nullopt, std::nullopt, 0.2);
    selfTestCheck("bar: another notice is click-through", printed(takesClicks(bar)), "false", failures);
    SelfTest::pumpMainRunLoop();
    bar.showWordNotice(newWordNotice(WordNotices::Kind::choose, "Snaplens", "snaplands"), nothing);
    // Visibility is checked together with clicks, so a hidden bar that would take them fails as
    // "[false, true]".
    selfTestCheck("bar: a dictionary notice takes clicks",
                  "[" + printed(bar.isVisible()) + ", " + printed(takesClicks(bar)) + "]", "[true, true]", failures);
    // Starts while the notice has not been hidden, so recording itself must turn clicks off again.
    record(bar);
    selfTestCheck("bar: dictating over it, click-through again", printed(takesClicks(bar)), "false", failures);

    if (!bar.showsOutcome()) bar.hide();
    SelfTest::pumpMainRunLoop();
    bar.showWordNotice(newWordNotice(WordNotices::Kind::first, "Kubernetes", "cooper netties"), nothing);
    bar.advanceGeneration();
    bar.hide();
    // Checked before the run loop is pumped: the change has to happen within the calls above, not
    // in a later turn of the loop.
    selfTestCheck("bar: hiding it, click-through at once", printed(takesClicks(bar)), "false", failures);
    SelfTest::pumpMainRunLoop();
}

}  // namespace quendra

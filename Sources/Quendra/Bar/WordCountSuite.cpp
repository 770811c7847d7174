/*
 * Checks the word count from two sides: the counting of plain texts, then the corner of real bars
 * that are driven through recordings. The small helpers pin what would otherwise vary, the
 * settings and the speaking time, and turn the corner into plain text that a check can compare. On
 * a bar the order matters: settings first, then the start of the recording, a live text, and a
 * render before the corner is read, except where a label must empty it at once. Failures add up in
 * one counter that decides the closing line and the result.
 */
#include "Sources/Quendra/Bar/WordCountSuite.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/SelfTestBar.hpp"
#include "Sources/Quendra/Bar/WordCountBar.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Sounds/WordCountSelfTest.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace quendra::WordCount {
namespace {

// A reply to a colleague: 101 words, one line break between two sentences.
const char* const kEnglish =
    "Hi Marta, thanks so much for sending the document over this morning, it was exactly what I needed. "
    "I read through the whole thing on the train, and the section on the new schedule makes a lot of sense, so I "
    "think we should go with it. There are a couple of small things I would change in the budget table, mostly the "
    "second quarter, but nothing major.\nCould you send me the latest slides as well, so I can check that everything "
    "matches? Let me know if you want to talk it through later today, I am free after three.";
// The same reply going on (195 words).
const char* const kEnglishMore =
    " I also spoke to Daniel this afternoon, and he is happy to take over the travel plans, so you do not need to "
    "worry about the hotel any more. He asked whether the client dinner is still on for Thursday, and I told him I "
    "would check with you first. If it helps, I can write up a short summary of the meeting for the rest of the "
    "team, with the main decisions and the next steps, and send it round early tomorrow morning. Thanks again for "
    "all your help, I really appreciate it.";
// A business message of 107 characters, and its longer form of 220.
const char* const kJapanese =
    "お疲れさまです。本日お送りいただいた資料を拝見しました。新しい日程案はとても分かりやすく、このまま進めてよいと思います。"
    "お手数ですが、予算表の第二四半期の数字だけ再度ご確認させてください。よろしくお願いいたします。";
const char* const kJapaneseMore =
    "また、来週の出張の件ですが、ホテルと航空券の手配は田中さんが引き受けてくださることになりました。木曜日の会食の予定に"
    "変更がないか、念のため改めてご確認いただけますでしょうか。議事録は明日の午前中にまとめて皆さんにお送りします。";

// A text with nothing to count has no value, which becomes "none" so that it can be compared like
// the others.
std::string textCount(const std::string& text) { return wordCountText(text).value_or("none"); }

// What separates a dictation from a label is whether options are present at all, not what they
// hold: default options still mark a dictation.
const std::optional<PowerWords::Options> kDictation = PowerWords::Options{};
const std::optional<PowerWords::Options> kLabel = std::nullopt;

void start(Overlay& bar) {
    bar.showRecording(std::string("Quendra"), "Right Alt", true, std::nullopt, std::nullopt, [] { return 0.0f; });
}
// Replaces both setting callbacks with constants. The flags are captured by value because the
// callbacks outlive this call.
void fix(Overlay& bar, bool count, bool speed) {
    bar.showsWordCount = [count] { return count; };
    bar.showsLiveSpeed = [speed] { return speed; };
}
// Freezes the speaking time, so the speed follows from the text alone: 101 words in 44 seconds are
// 137.7 a minute, shown as 138.
void clock(Overlay& bar, double seconds) {
    bar.setSpeakingClock([seconds] { return seconds; });
}
// Needs both the label and its rectangle; a label that was given no place reads as "none", the
// same as no label.
std::string cornerText(const Overlay& bar) {
    const OverlayView& view = bar.view();
    return view.countLabel() && view.countRect ? view.countLabel()->text() : "none";
}
// True only during a recording whose corner has a speed part in its calibrating state. Each
// optional is tested before it is read, so a bar without a count gives false.
bool calibrating(const Overlay& bar) {
    const OverlayView& view = bar.view();
    return std::holds_alternative<Overlay::Recording>(view.phase) && view.countLabel() && view.countLabel()->speed &&
           view.countLabel()->speed->kind == YourSpeed::LiveCorner::Speed::Kind::calibrating;
}
// Leaves a bar that has already moved on to another phase alone.
void hideWhileRecording(Overlay& bar) {
    if (std::holds_alternative<Overlay::Recording>(bar.view().phase)) bar.hide();
}
// Compares only the left and right edges, to within half a point. A missing rectangle gives false,
// so two absent ones don't pass as equal.
bool sameEdges(const std::optional<appkit::Rect>& a, const std::optional<appkit::Rect>& b) {
    return a && b && std::fabs(a->minX() - b->minX()) < 0.5 && std::fabs(a->maxX() - b->maxX()) < 0.5;
}

// Joins at most five falls to keep a failure readable. The minimum also keeps the end iterator in
// range, and a run without falls gives the empty string the checks expect.
std::string firstDrops(const BarRun& run) {
    std::vector<std::string> first(run.drops.begin(), run.drops.begin() + long(std::min<size_t>(5, run.drops.size())));
    return unicode::joined(first, " ");
}
// Puts the last count in the text, so a failed check shows the number and not just a verdict: 194
// against 195 with margin 2 gives "194 within ±2: true". A run without counts uses -1, as the
// callers do when they build the expected text.
std::string lastWithin(const BarRun& run, int64_t whole, int64_t margin) {
    const int64_t last = run.counts.empty() ? -1 : run.counts.back();
    return std::to_string(last) + " within ±" + std::to_string(margin) + ": " +
           (std::llabs(last - whole) <= margin ? "true" : "false");
}

}  // namespace

// No check ends the run early. The result is true only when the counter is still 0 at the end.
bool selfTest() {
    int failures = 0;
    const std::string english = kEnglish, japanese = kJapanese;
    // The second English half begins with its own space, so the last and first words don't merge;
    // the Japanese halves need none.
    const std::string longEnglish = english + kEnglishMore, longJapanese = japanese + kJapaneseMore;

    selfTestCheck("the mockup's English dictation is 101 words", textCount(english), "101 words", failures);
    selfTestCheck("the mockup's Japanese dictation is 107 characters", textCount(japanese), "107文字", failures);
    // Punctuation standing alone is not a word: the comma and the dash are passed over, which
    // leaves "Hi" and "there".
    selfTestCheck("one word, no text, punctuation alone",
                  std::vector<std::string>{textCount("Hello"), textCount("  "), textCount("Hi , there —")},
                  std::vector<std::string>{"1 word", "none", "2 words"}, failures);
    // The Japanese word counts as one among five English ones, and doesn't switch the whole text
    // to counting characters.
    selfTestCheck("English with one Japanese word still counts words", textCount("Book the 寿司 place for Friday"),
                  "6 words", failures);

    {
        SelfTestBar a;
        Overlay& bar = a.bar();
        fix(bar, false, false);
        start(bar);
        bar.showLiveText(english, kDictation);
        a.render();
        selfTestCheck("off: no count on the bar", cornerText(bar), "none", failures);
        // The setting changes in the middle of the recording, and the same text is shown again so
        // that the corner follows it.
        fix(bar, true, false);
        bar.showLiveText(english, kDictation);
        a.render();
        selfTestCheck("on: the whole dictation is counted, not the two lines shown", cornerText(bar), "101 words",
                      failures);
        const OverlayView& view = bar.view();
        // Guards the dereferences below. Without a label or a rectangle the check above has
        // already failed with "none".
        if (view.countLabel() && view.countRect) {
            const appkit::Rect rect = *view.countRect;
            // The last bound stands for the lower part of the bar, with y read as growing upwards.
            selfTestCheck("on: bottom right, inside the bar, under the text",
                          std::vector<bool>{rect.maxX() <= view.size.width - 13.5, view.size.width / 2 < rect.minX(),
                                            rect.maxY() <= 30},
                          std::vector<bool>{true, true, true}, failures);
            // At least 4 points must stay free between the last waveform bar and the count.
            selfTestCheck("on: the waveform ends before the count", view.barsEnd + 4 <= rect.minX(), true, failures);
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);  // the kind of device the bar draws on
            QPainter painter(&image);
            // Measures the text the corner would draw and compares it with the room it got, with
            // half a point for rounding, so a squeezed or cut count fails.
            selfTestCheck("on: the count is drawn at full width",
                          BarPainting::lineWidth(&painter, OverlayView::cornerText("101 words", 1)) <= rect.size.width + 0.5,
                          true, failures);
        }
        fix(bar, true, true);
        std::vector<std::string> live;
        // One pass for each form of the corner: 44 seconds give count and speed, 2 seconds are too
        // few for a speed and give the calibrating mark, and with the count off the speed stands
        // alone.
        for (auto [seconds, count] : {std::pair{44.0, true}, std::pair{2.0, true}, std::pair{44.0, false}}) {
            fix(bar, count, true);
            clock(bar, seconds);
            bar.showLiveText(english, kDictation);
            a.render();
            live.push_back(cornerText(bar));
        }
        selfTestCheck("live speed on the bar while dictating: with the count, calibrating under 3 s, alone", live,
                      std::vector<std::string>{"101 words · 138 wpm", "101 words · ~ wpm", "138 wpm"}, failures);

        {
            // A fresh bar is needed here, because the slot must be seen before any text has
            // arrived.
            SelfTestBar b;
            Overlay& second = b.bar();
            fix(second, true, true);
            // Motion has to be on, or the fade that is tested below might not run.
            second.reduceMotion = [] { return false; };
            start(second);
            std::vector<std::string> steps;
            // At 0 seconds and without a live text there is no count yet, so the corner holds only
            // the speed slot.
            clock(second, 0);
            b.render();
            steps.push_back(cornerText(second));
            steps.push_back(calibrating(second) ? "true" : "false");
            clock(second, 2);
            second.showLiveText(english, kDictation);
            b.render();
            steps.push_back(cornerText(second));
            steps.push_back(calibrating(second) ? "true" : "false");
            // Copied before the next render, since the view's own rectangle changes with the bar.
            const auto secondRect = second.view().countRect;
            clock(second, 44);
            second.showLiveText(english, kDictation);
            b.render();
            steps.push_back(cornerText(second));
            const OverlayView& view = second.view();
            // A missing phase, label or speed counts as still calibrating. The expected false
            // therefore also proves that all of them are there.
            const bool stillCalibrating = !std::holds_alternative<Overlay::Recording>(view.phase) || !view.countLabel() ||
                                          !view.countLabel()->speed || calibrating(second);
            // Read right after the first render with a number, while the fade is still under way;
            // a progress of 1 would mean it has ended.
            const bool landing = view.countLabel() && view.countLabel()->speed &&
                                 view.landingProgress(*view.countLabel()) < 1;
            const auto thirdRect = view.countRect;
            // 101 words in 120 seconds are 50.5 a minute, shown as 51. The number is now a digit
            // shorter than 138, yet the edges must stay where they were.
            clock(second, 120);
            second.showLiveText(english, kDictation);
            b.render();
            steps.push_back(cornerText(second));
            const auto fourthRect = second.view().countRect;
            selfTestCheck("calibrating: the slot shows from the start, then the cue and wpm under 3 s, then the number",
                          steps,
                          std::vector<std::string>{"~ wpm", "true", "101 words · ~ wpm", "true", "101 words · 138 wpm",
                                                   "101 words · 51 wpm"},
                          failures);
            // The second and third rectangles span the change from mark to number, the third and
            // fourth the change from three digits to two.
            selfTestCheck("calibrating: the number fades in where the squiggle was; the word count doesn't move",
                          std::vector<bool>{stillCalibrating, landing, sameEdges(secondRect, thirdRect),
                                            sameEdges(thirdRect, fourthRect)},
                          std::vector<bool>{false, true, true, true}, failures);
            hideWhileRecording(second);
        }

        fix(bar, true, false);
        // No render comes between this call and the check, so showing the label must itself be
        // enough to empty the corner.
        bar.showLiveText("Cleared", kLabel);
        selfTestCheck("a label on the bar (not a dictation) shows no count", cornerText(bar), "none", failures);
        hideWhileRecording(bar);
    }

    selfTestCheck("the long English dictation is over 150 words", countWords(longEnglish) > 149, true, failures);
    // Splits at spaces only, so "major.\nCould" stays one item and the line break travels through
    // the windows with it.
    const auto englishItems = unicode::splitOmittingEmpty(longEnglish, ' ');
    const BarRun englishRun = renderBarForTest(slidingWindows(englishItems, 32, 3, " ", true));
    // The expected empty string means no falls; otherwise the check shows the first of them.
    selfTestCheck("sliding English windows: the count never drops", firstDrops(englishRun), "", failures);
    const int64_t wholeEnglish = countWords(longEnglish);
    const std::string englishLast = lastWithin(englishRun, wholeEnglish, 2);
    // The expected text is built from the same last count as the actual one, so only the verdict
    // at its end can differ.
    selfTestCheck("sliding English windows: the final count is the whole dictation (" + std::to_string(wholeEnglish) +
                      " ±2)",
                  englishLast,
                  std::to_string(englishRun.counts.empty() ? -1 : englishRun.counts.back()) + " within ±2: true",
                  failures);
    // Japanese has no spaces to split at, so the windows are made of single characters and joined
    // with nothing between them.
    const BarRun japaneseRun = renderBarForTest(slidingWindows(unicode::characters(longJapanese), 45, 4, "", false));
    selfTestCheck("sliding Japanese windows: the count never drops", firstDrops(japaneseRun), "", failures);
    // Blanks are left out of the total that the bar's last count is compared with.
    const int64_t wholeJapanese = int64_t(nonBlankCharacters(longJapanese).size());
    selfTestCheck("sliding Japanese windows: the final count is the whole dictation (" + std::to_string(wholeJapanese) +
                      " ±3)",
                  lastWithin(japaneseRun, wholeJapanese, 3),
                  std::to_string(japaneseRun.counts.empty() ? -1 : japaneseRun.counts.back()) + " within ±3: true",
                  failures);

    {
        SelfTestBar c;
        Overlay& bar = c.bar();
        fix(bar, true, false);
        start(bar);
        const auto windows = slidingWindows(englishItems, 32, 3, " ", false);
        // Builds up a count well past three words first, so that a total surviving the label below
        // would show in the check.
        for (size_t i = 0; i < 20 && i < windows.size(); ++i) bar.showLiveText(windows[i], kDictation);
        bar.showLiveText("Cleared", kLabel);
        // Three words after the label must give 3; added to the earlier windows they would give
        // far more.
        bar.showLiveText("Book the table", kDictation);
        c.render();
        selfTestCheck("after power clear the count starts again", cornerText(bar), "3 words", failures);
        // Starts again without hiding the bar, so the start alone has to reset the count. If the 3
        // words were kept, the corner could not fall to 2.
        start(bar);
        bar.showLiveText("Hello there", kDictation);
        c.render();
        selfTestCheck("a new dictation starts the count again", cornerText(bar), "2 words", failures);
        hideWhileRecording(bar);
    }

    SelfTest::print(failures == 0 ? std::string("word count: all passed\n")
                                  : "word count: " + std::to_string(failures) + " failed\n");
    return failures == 0;
}

}  // namespace quendra::WordCount

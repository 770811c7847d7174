// The bar's window, its size and place, its timers and what it hands to the view.
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Bar/CancelledNoticeView.hpp"
#include "Sources/Quendra/Bar/GripPanel.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/OverlayWidget.hpp"
#include "Sources/Quendra/Bar/RunOnMainAfter.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using Corner = YourSpeed::LiveCorner;

// The bar opens at the narrow width, or at the live width when live text is on. A long status or
// microphone line can widen it from there, up to the widest.
constexpr double kNarrowWidth = 300;
constexpr double kLiveWidth = 420;
constexpr double kWidestWidth = 560;
// The timer set in showRecording ticks at this pace through recording, processing and the outcome,
// until hide stops it.
constexpr double kRedrawInterval = 1.0 / 30;

// Seconds an outcome stays up when finish is given no time of its own. A failure gets 2.2, a paste
// or rewrite 0.9, and the rest, such as copied text, 1.6. The fade-out comes after that.
double defaultDelay(Overlay::Outcome::Kind kind) {
    using Kind = Overlay::Outcome::Kind;
    switch (kind) {
        case Kind::failed: return 2.2;
        case Kind::pasted:
        case Kind::rewritten: return 0.9;
        default: return 1.6;
    }
}

// Only failed, notice and copied carry their text over. The speed label is not part of the result:
// finish passes it on separately.
Overlay::Outcome overlayOutcome(const DictationBar::Outcome& outcome) {
    using From = DictationBar::Outcome::Kind;
    using To = Overlay::Outcome::Kind;
    switch (outcome.kind) {
        case From::failed: return Overlay::Outcome::failed(outcome.text);
        case From::notice: return Overlay::Outcome::notice(outcome.text);
        case From::nothingHeard: return {To::nothingHeard, ""};
        case From::copied: return {To::copied, outcome.text};
        case From::rewritten: return {To::rewritten, ""};
        case From::pasted: return {To::pasted, ""};
    }
    // Every case above returns, so this is reached only by a kind the switch does not name, which
    // then shows as pasted.
    return {To::pasted, ""};
}

bool isCalibrating(const std::optional<Corner>& corner) {
    return corner && corner->speed && corner->speed->kind == Corner::Speed::Kind::calibrating;
}

// trimmedRuns asks this before it calls withoutFirstWord, since cutting the only word would leave
// an empty run.
bool hasTwoWords(const std::string& text) { return unicode::splitAtWhitespace(text).size() >= 2; }

// The text without its first blank-separated word and the blanks after it.
std::string withoutFirstWord(const std::string& text) {
    // Three steps: "  one two" becomes "one two", then " two", then "two". A text of one word ends
    // up empty.
    std::string rest = unicode::droppingLeading(text, unicode::isWhitespace);
    rest = unicode::droppingLeading(rest, [](char32_t c) { return !unicode::isWhitespace(c); });
    return unicode::droppingLeading(rest, unicode::isWhitespace);
}

}  // namespace

// The view is made first because the widget is built on it, and the widget before the panel takes
// it as content.
Overlay::Overlay(Environment environment)
    : environment_(std::move(environment)), view_(std::make_unique<OverlayView>(environment_.clock)) {
    view_->size = {kNarrowWidth, 62};
    widget_ = std::make_unique<OverlayWidget>(*view_);
    appkit::FloatingPanelStyle style;
    // Clicks pass through the bar itself. The grip sits in a panel of its own so that it can still
    // be hovered and dragged.
    style.ignoresMouseEvents = true;
    panel_ = environment_.panels.makeFloatingPanel(style, {{0, 0}, {kNarrowWidth, 62}});
    panel_->setContent(widget_.get());
    grip_ = std::make_unique<GripPanel>(environment_.panels);
    // The callbacks below hold only a weak reference. Once the destructor has reset alive_ a late
    // call finds it expired and leaves the overlay alone.
    std::weak_ptr<bool> alive = alive_;
    grip_->onHover = [this, alive](bool hot) { if (!alive.expired()) gripHover(hot); };
    grip_->onDown = [this, alive] { if (!alive.expired()) dragBegan(); };
    grip_->onDrag = [this, alive] { if (!alive.expired()) dragMoved(); };
    grip_->onUp = [this, alive] { if (!alive.expired()) dragEnded(); };
    // placeGrip works from the bar's current frame, so the grip follows when the bar is moved or
    // resized.
    panel_->setFrameObserver([this, alive] { if (!alive.expired()) placeGrip(); });
}

Overlay::~Overlay() {
    // This goes first so that delayed calls still waiting on the main loop do nothing. The two
    // timers must be stopped as well, because their steps use this without checking alive_.
    alive_.reset();
    timer_.invalidate();
    fadeTimer_.invalidate();
    panel_->setFrameObserver(nullptr);
    // The panels let go of their content while the widgets still exist; the members are destroyed
    // only after this body ends.
    panel_->setContent(nullptr);
    if (toast_) toast_->setContent(nullptr);
    notice_.reset();
}

bool Overlay::isVisible() const { return panel_->isVisible(); }

bool Overlay::showsOutcome() const { return std::holds_alternative<Done>(view_->phase); }

// get_if gives null in any phase but Done, so a bar that is recording or processing counts as
// showing no notice.
bool Overlay::showsNotice() const {
    auto* done = std::get_if<Done>(&view_->phase);
    return done && done->outcome.kind == Outcome::Kind::notice;
}

void Overlay::redraw() { widget_->update(); }

// The view's size changes together with the panel's. trimmedRuns measures against the view's
// width, so a frame set on the panel alone would leave the text cut for the old width.
void Overlay::setFrame(const appkit::Rect& frame) {
    view_->size = frame.size;
    panel_->setFrame(frame);
    redraw();
}

appkit::Rect Overlay::resizedFrame(appkit::Size size) const {
    const appkit::Rect frame = panel_->frame();
    const auto anchor = topAnchored_ ? BarPlacement::Anchor::top : BarPlacement::Anchor::bottom;
    // With no area stored yet, the top edge and the middle stay put. A bar at x 100 that grows
    // from 300 to 420 wide moves to 100 + 150 - 210 = 40.
    if (!placedArea_ && topAnchored_) {
        double x = frame.minX() + frame.size.width / 2 - size.width / 2;
        return {{x, frame.maxY() - size.height}, size};
    }
    return BarPlacement::resized(frame, size, anchor, placedArea_.value_or(frame));
}

// Starts from the present alpha, so a fade that interrupts another one does not jump. Progress
// comes from the clock and not from the number of steps: halfway through a 0.15 second fade from 1
// to 0, alpha is 0.5 even if steps came late. The duration divides, so it must be above zero.
void Overlay::fade(double to, double seconds) {
    fadeTimer_.invalidate();
    const double from = panel_->alphaValue();
    const double start = environment_.clock.monotonicSeconds();
    auto step = [this, from, to, seconds, start] {
        double p = std::clamp((environment_.clock.monotonicSeconds() - start) / seconds, 0.0, 1.0);
        panel_->setAlphaValue(from + (to - from) * p);
        if (p >= 1) fadeTimer_.invalidate();
    };
    fadeTimer_ = environment_.mainLoop.scheduleRepeating(1.0 / 60, step);  // invalidated in the destructor
}

void Overlay::clearExtras() {
    panel_->setIgnoresMouseEvents(true);
    if (auto* cancelled = cancelledNotice()) cancelled->leftWindow();
    view_->clickable = nullptr;
    if (notice_) {
        // A notice may be closing from its own button's click: it goes once that has returned.
        notice_->hide();
        // A Qt parent deletes its children. Detaching the notice leaves the posted task as its one
        // owner, and it is destroyed when the loop drops that task.
        notice_->setParent(nullptr);
        std::shared_ptr<QWidget> doomed(notice_.release());
        environment_.mainLoop.post([doomed] {});
    }
    view_->accent.reset();
    view_->nameColor.reset();
}

void Overlay::showRecording(const std::optional<std::string>& app, const std::string& hotkey, bool liveText,
                            const std::optional<std::string>& micNote, const std::optional<std::string>& micLine,
                            std::function<float()> level) {
    // A hide that is still pending compares the number it captured with this one. If finish
    // captured 4 and a new recording makes it 5, the old hide does nothing and the new bar stays.
    ++generation_;
    clearExtras();
    // Calling an empty std::function throws, and tick calls this one on each redraw, so a missing
    // level reads as silence.
    level_ = level ? std::move(level) : [] { return 0.0f; };
    quality_ = nullptr;
    speaking_ = [] { return 0.0; };
    liveTextOn = liveText;
    // A count of zero also keeps tick from working out a speed before any words have been counted.
    lastCount = {0, SpeedUnit::words};

    OverlayView& view = *view_;
    view.appName = app && !app->empty() ? *app : "Quendra";
    view.appIcon.reset();
    view.hotkey = hotkey;
    view.desktopKey = false;
    view.hasSelection = false;
    view.liveRuns.clear();
    view.resetForRecording(bluetoothMic());
    view.showsGrip = true;
    view.reduceMotion = reduceMotion();
    wordTally = {};
    view.micNote = micNote;
    view.micLine = micLine;
    view.phase = Recording{false};
    redraw();
    fitStatus();

    // As wide as the microphone line needs, whatever the fonts' widths; past the widest bar the
    // line takes two rows.
    double width = liveText ? kLiveWidth : kNarrowWidth;
    // For a bar without live text, a line needing 250 leaves it at 300, one needing 450 gives 450,
    // and one needing 700 stops at 560.
    if (micLine) width = std::clamp(OverlayView::widthShowingMicLine(*micLine), width, kWidestWidth);
    setFrame({panel_->frame().origin, {width, 62 + OverlayView::micLineHeight(micLine, width)}});
    // The frame just set has no room for extra status rows. If the old extra stayed, fitStatus
    // would subtract it from the new height; if the old text stayed, it could return without
    // measuring.
    statusExtra_ = 0;
    fittedStatus_.reset();
    view.wrapStatus = false;
    fitStatus();
    // Comes after the sizing, since the opening frame is worked out from the panel's current size.
    place();

    // Transparent before it is ordered in, so the bar does not flash up at full strength ahead of
    // the fade.
    panel_->setAlphaValue(0);
    panel_->orderFront();
    if (view.showsGrip && panel_->isVisible()) {
        placeGrip();
        // The grip may still be attached from a bar that had not finished hiding, so it is added
        // only when it has no parent.
        if (!grip_->panel().hasParent()) panel_->addChild(grip_->panel());
        grip_->panel().orderFront();
    }
    fade(1, 0.12);
    timer_.invalidate();
    timer_ = environment_.mainLoop.scheduleRepeating(kRedrawInterval, [this] { tick(); });
}

// Tests the full frame rather than the visible one, so a pointer over the menu bar still finds its
// screen. The result is empty when the point is on no screen; place and dragEnded then fall back.
std::optional<appkit::Screen> Overlay::screenContaining(appkit::Point point) const {
    auto screens = environment_.screens();
    for (const auto& screen : screens)
        if (screen.frame.contains(point)) return screen;
    return std::nullopt;
}

// Opens the bar on the screen under the pointer, or on the first one. With no screens at all, the
// frame, area and anchor stay as they were.
void Overlay::place() {
    auto screen = screenContaining(environment_.panels.mouseLocation());
    if (!screen) {
        auto screens = environment_.screens();
        if (screens.empty()) return;
        screen = screens.front();
    }
    const appkit::Rect area = screen->visibleFrame;
    std::optional<BarSpot> spot;
    if (auto key = BarPlacement::screenKey(*screen)) {
        auto spots = barSpots();
        if (auto found = spots.find(*key); found != spots.end()) spot = found->second;
    }
    // resizedFrame reads this area and the anchor below, so a later change of size keeps to the
    // edge and screen the bar opened with.
    placedArea_ = area;
    const BarPosition position = barPosition();
    topAnchored_ = BarPlacement::anchor(position, spot.has_value()) == BarPlacement::Anchor::top;
    setFrame(BarPlacement::openingFrame(panel_->frame().size, area, position, spot));
}

void Overlay::tick() {
    OverlayView& view = *view_;
    // New text normally refreshes the corner in showLiveText, but a speaker may pause while it is
    // still calibrating. With 8 words counted it is left alone at 2.9 seconds of speech and worked
    // out anew at 3.
    if (std::holds_alternative<Recording>(view.phase) && isCalibrating(view.countLabel()) && lastCount.first > 0 &&
        showsLiveSpeed()) {
        const double seconds = speaking_();
        if (seconds >= 3)
            view.setCountLabel(YourSpeed::liveCorner(lastCount.first, lastCount.second, true, showsWordCount(), seconds));
    }
    if (quality_) view.micQuality = quality_();
    else view.micQuality.reset();
    view.pushLevel(level_());
    redraw();
    fitStatus();
}

void Overlay::setSpeakingClock(std::function<double()> seconds) {
    speaking_ = seconds ? std::move(seconds) : [] { return 0.0; };
    // Shows the calibrating corner before the first words arrive. A label that is already there is
    // kept.
    if (liveTextOn && !view_->countLabel() && showsLiveSpeed()) {
        view_->setCountLabel(Corner{std::nullopt, Corner::Speed::calibrating(), SpeedUnit::words});
        redraw();
    }
}

// The plain kind passes no options, so its text is shown as it is, without preview runs or a
// count. Otherwise kind 1 turns smart quotes on and other values turn them off.
void Overlay::showLiveText(const std::string& text, int kind) {
    if (kind == DictationBar::plainTextKind) return showLiveText(text, std::optional<PowerWords::Options>());
    PowerWords::Options options;
    options.smartQuotes = kind == 1;
    showLiveText(text, std::optional<PowerWords::Options>(options));
}

void Overlay::showLiveText(const std::string& text, const std::optional<PowerWords::Options>& kind) {
    if (!panel_->isVisible() || text.empty()) return;
    OverlayView& view = *view_;
    // Only the first text of a recording resizes the bar, to at least the live width. The height
    // is set afresh, so the status bookkeeping starts over too.
    if (view.liveText().empty()) {
        const appkit::Size size = panel_->frame().size;
        const double width = std::max(size.width, kLiveWidth);
        setFrame(resizedFrame({width, 104 + OverlayView::micLineHeight(view.micLine, width)}));
        statusExtra_ = 0;
        fittedStatus_.reset();
        view.wrapStatus = false;
    }
    std::vector<PowerWords::PreviewRun> runs;
    if (!kind) {
        runs.push_back({PowerWords::PreviewRun::Kind::text, text});
        if (text == "Cleared") wordTally = {};
    } else {
        runs = PowerWords::previewRuns(text, *kind);
    }

    std::optional<Corner> corner;
    const bool liveSpeed = kind && showsLiveSpeed();
    if (kind && (showsWordCount() || liveSpeed)) {
        // Counts the whole text, before trimmedRuns drops the words that do not fit.
        std::string joined;
        for (const auto& run : runs) joined += run.text;
        const bool inCharacters = looksJapanese(joined);
        const SpeedUnit unit = inCharacters ? SpeedUnit::japanese : SpeedUnit::words;
        const int64_t count = wordTally.update(joined);
        lastCount = {count, unit};
        corner = YourSpeed::liveCorner(count, unit, liveSpeed, showsWordCount(), liveSpeed ? speaking_() : 0);
    }
    view.setCountLabel(corner);
    view.liveRuns = trimmedRuns(std::move(runs));
    redraw();
    fitStatus();
}

// Cuts from the front until the text fits two rows, so the newest words stay in view.
std::vector<PowerWords::PreviewRun> Overlay::trimmedRuns(std::vector<PowerWords::PreviewRun> runs) const {
    using Run = PowerWords::PreviewRun;
    const double width = view_->size.width - 28;
    const BarFont font{13.5, BarFont::Weight::regular};
    // The limit is the measured height of a two-row sample in the same font, so it follows the
    // font's real metrics. The comparison below allows 1 more for rounding.
    const double reference =
        BarPainting::wrappedHeight(nullptr, liveTextRuns({{Run::Kind::text, "Ag\nAg"}}, font, true), width, 1000);
    bool cut = false;
    // The ellipsis is part of what gets measured, so it cannot push the text onto a third row
    // after the check.
    auto shown = [&] {
        if (!cut) return runs;
        std::vector<Run> withEllipsis{{Run::Kind::text, "…"}};
        withEllipsis.insert(withEllipsis.end(), runs.begin(), runs.end());
        return withEllipsis;
    };
    for (;;) {
        auto candidate = shown();
        if (BarPainting::wrappedHeight(nullptr, liveTextRuns(candidate, font, true), width, 1000) <= reference + 1)
            return candidate;
        // Each pass drops one word or one whole run, which is why the loop ends. "one two three"
        // becomes "two three" behind the ellipsis, then "three".
        if (!runs.empty() && runs.front().kind == Run::Kind::text && hasTwoWords(runs.front().text)) {
            runs.front().text = withoutFirstWord(runs.front().text);
        } else if (runs.size() >= 2) {
            // The front run is down to one word or is not plain text, so it goes as a whole.
            // Blanks that led the next text run would leave a gap after the ellipsis.
            runs.erase(runs.begin());
            if (runs.front().kind == Run::Kind::text)
                runs.front().text = unicode::droppingLeading(runs.front().text, unicode::isWhitespace);
        } else {
            return candidate;  // a single overlong word is not cut
        }
        cut = true;
    }
}

void Overlay::finish(const DictationBar::Outcome& outcome, std::optional<double> hideAfter) {
    finish(overlayOutcome(outcome), hideAfter, outcome.speedLabel);
}

void Overlay::finish(const Outcome& outcome, std::optional<double> hideAfter, std::optional<std::string> speedLabel) {
    if (!panel_->isVisible()) return;
    // Where floating panels are not shown, a failure or notice would go unnoticed, so its message
    // is handed to the callback as well. Other outcomes and empty messages are not.
    if (unseenNotice && !environment_.panels.showsFloatingPanels() && !outcome.message.empty() &&
        (outcome.kind == Outcome::Kind::failed || outcome.kind == Outcome::Kind::notice))
        unseenNotice(outcome.message);
    view_->speedLabel = outcome.kind == Outcome::Kind::pasted ? std::move(speedLabel) : std::nullopt;
    view_->phase = Done{outcome};
    redraw();
    fitStatus();
    const int generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    // The two checks cover different cases: the overlay may be gone by then, or a newer recording
    // may own the bar.
    runOnMainAfter(environment_.mainLoop, hideAfter.value_or(defaultDelay(outcome.kind)), [this, alive, generation] {
        if (!alive.expired() && generation_ == generation) hide();
    });
}

void Overlay::flash(const std::string& text, bool failed, double seconds) {
    flash(text, failed, std::nullopt, std::nullopt, seconds);
}

void Overlay::flash(const std::string& message, bool failed, const std::optional<std::string>& text,
                    const std::optional<std::string>& app, double seconds) {
    // Opens the bar first, because showLiveText and finish both return at once while the panel is
    // hidden. The name is set afterwards since showRecording writes its own.
    showRecording(std::nullopt, "", text.has_value(), std::nullopt, std::nullopt, [] { return 0.0f; });
    if (app) view_->appName = *app;
    if (text) showLiveText(*text, std::optional<PowerWords::Options>());
    finish(failed ? Outcome::failed(message) : Outcome::notice(message), seconds, std::nullopt);
}

void Overlay::showRecordingPhase(bool handsFree) {
    view_->phase = Recording{handsFree};
    redraw();
    fitStatus();
}

void Overlay::showProcessing(DictationBar::Stage stage) {
    // Set only on leaving the recording, so going from loading the model to transcribing does not
    // restart the time.
    if (std::holds_alternative<Recording>(view_->phase)) view_->processingSince = environment_.clock.now();
    view_->phase = Processing{stage == DictationBar::Stage::loadingModel ? Stage::loadingModel : Stage::transcribing};
    redraw();
    fitStatus();
}

void Overlay::showAppIcon(const std::optional<appkit::Image>& icon) {
    view_->appIcon = icon ? BarPainting::qImage(*icon) : nullptr;
    // The status text may be the same as before, and fitStatus would then skip it. Forgetting it
    // forces a new measurement with the icon in place.
    fittedStatus_.reset();
    redraw();
    fitStatus();
}

void Overlay::markSelection() {
    view_->hasSelection = true;
    redraw();
    fitStatus();
}

void Overlay::markDesktopKey() {
    view_->desktopKey = true;
    redraw();
    fitStatus();
}

void Overlay::markGettingReady() {
    view_->gettingReady = true;
    redraw();
    fitStatus();
}

void Overlay::clearGettingReady() {
    if (!view_->gettingReady) return;
    view_->gettingReady = false;
    redraw();
    fitStatus();
}

void Overlay::markMicReady() {
    // Repeated calls keep the moment the microphone first became ready.
    if (!view_->micReady) view_->micReadyAt = environment_.clock.now();
    view_->micReady = true;
    view_->gettingReady = false;
    redraw();
    fitStatus();
}

void Overlay::setQuality(std::function<MicQualityMeter::Reading()> quality) {
    quality_ = std::move(quality);
    if (!quality_) view_->micQuality.reset();
}

void Overlay::fitStatus() {
    if (notice_) return;
    OverlayView& view = *view_;
    const std::string status = view.statusLine().text;
    // Makes the call cheap enough for every tick: nothing is measured until the text changes or
    // fittedStatus_ is cleared.
    if (fittedStatus_ == status) return;
    fittedStatus_ = status;
    const appkit::Size size = panel_->frame().size;
    // Takes off the rows added for the previous status. A height of 82 with 20 extra gives 62, so
    // rows do not pile up from one status to the next.
    const double base = size.height - statusExtra_;
    const double needed = view.neededWidth(status);
    // The bar only grows here. At 300 wide, a status needing 200 changes nothing, one needing 350
    // gives 350, and one needing 600 gives 560 and wraps.
    const double width = std::max(size.width, std::min(needed, kWidestWidth));
    const bool wraps = needed > kWidestWidth;
    const double extra =
        wraps ? std::ceil(BarPainting::wrappedHeight(nullptr, OverlayView::statusText(status, BarColors::white), width - 28)) + 4
              : 0;
    view.wrapStatus = wraps;
    statusExtra_ = extra;
    redraw();
    const appkit::Size fitted{width, base + extra};
    if (fitted == size) return;
    setFrame(resizedFrame(fitted));
}

// Changes the text in place. The hide that finish scheduled keeps its time.
void Overlay::updateNotice(const std::string& text) {
    if (!panel_->isVisible() || !showsNotice()) return;
    view_->phase = Done{Outcome::notice(text)};
    redraw();
    fitStatus();
}

void Overlay::hide() {
    panel_->setIgnoresMouseEvents(true);
    // Ends a drag in progress, so the bar snaps and its spot is saved before it fades. Without a
    // drag this does nothing.
    dragEnded();
    if (!panel_->isVisible()) {
        clearExtras();
        hideGrip();
        return;
    }
    timer_.invalidate();
    fade(0, 0.15);
    const int generation = generation_;
    std::weak_ptr<bool> alive = alive_;
    runOnMainAfter(environment_.mainLoop, 0.15, [this, alive, generation] {
        // A recording that starts during the fade raises the generation, and its bar must not be
        // ordered out.
        if (alive.expired() || generation_ != generation) return;
        hideGrip();
        // The last fade step may not have run yet; stopping the timer keeps it from touching the
        // alpha later.
        fadeTimer_.invalidate();
        panel_->orderOut();
        clearExtras();
    });
}

}  // namespace quendra

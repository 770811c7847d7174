/*
 * Lays out and draws a notice: a text box on top, two buttons below it and a countdown at the
 * right. The text may arrive later, in which case setText measures the box again and layOut moves
 * the row and resets the notice's height. enteredWindow starts the countdown and a repeating tick,
 * which leftWindow and the destructor stop. The tick only rewrites the label; it doesn't close the
 * notice.
 */
#include "Sources/Quendra/Bar/CancelledNoticeView.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using namespace BarPainting;

constexpr const char* kPlaceholder = "Transcribing…";
constexpr BarColor kKeptText = BarColors::sRGB(240, 236, 228);
constexpr double kFadeGrey = 0.06;

// A missing text shows the dimmed placeholder. An empty string counts as a text and is not
// replaced.
StyledText keptText(const std::optional<std::string>& text) {
    return {{{text.value_or(kPlaceholder),
              {{13.5, BarFont::Weight::regular}, text ? kKeptText : BarColors::white.withAlpha(0.6), 0, std::nullopt}}}};
}

StyledText labelText(const std::string& string) {
    return {{{string, {{11, BarFont::Weight::regular}, BarColors::white.withAlpha(0.75), 0, std::nullopt}}}};
}

std::string lettersA(int lines) {
    std::string text = "A";
    for (int i = 1; i < lines; ++i) text += "\nA";
    return text;
}

// "closes in N s", N the whole seconds left rounded up, never under 1.
std::string countdownText(double secondsLeft) {
    // 7.25 s left reads 8. A tick that comes late, with -0.5 s left, still reads 1.
    long long n = std::max(1LL, static_cast<long long>(std::ceil(secondsLeft)));
    return "closes in " + std::to_string(n) + " s";
}

}  // namespace

KeptTextView::KeptTextView(std::optional<std::string> text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    // Clicks pass through to the widget underneath, as they do for the label.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KeptTextView::setText(std::optional<std::string> text) {
    text_ = std::move(text);
    update();
}

// Keeps the box between three and twelve lines high: one line gets the height of three, twenty
// lines that of twelve. The limits are measured with the text's own style, so they follow its
// font.
double KeptTextView::heightFor(const std::optional<std::string>& text, double width) {
    const TextStyle style = keptText(text).runs.front().style;
    double shown = wrappedHeight(nullptr, keptText(text), width);
    double three = wrappedHeight(nullptr, {{{lettersA(3), style}}}, width);
    double twelve = wrappedHeight(nullptr, {{{lettersA(12), style}}}, width);
    return std::ceil(std::min(twelve, std::max(shown, three)));
}

void KeptTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double W = width(), H = height();
    painter.save();
    painter.setClipRect(rect());
    drawWrapped(&painter, keptText(text_), 0, 0, W, 1000);
    painter.restore();
    // The extra 1 absorbs rounding, so text that just fits gets no fade. In a box 200 high the
    // fade runs from clear at 120 to solid at 200, hiding the line that is cut off.
    if (wrappedHeight(nullptr, keptText(text_), W, 1000) > H + 1) {
        QLinearGradient fade(0, 0.6 * H, 0, H);
        fade.setColorAt(0, QColor::fromRgbF(kFadeGrey, kFadeGrey, kFadeGrey, 0));
        fade.setColorAt(1, QColor::fromRgbF(kFadeGrey, kFadeGrey, kFadeGrey, 1));
        painter.fillRect(QRectF(0, 0.6 * H, W, 0.4 * H), fade);
    }
}

NoticeLabel::NoticeLabel(std::string string, QWidget* parent) : QWidget(parent), string_(std::move(string)) {
    StyledText text = labelText(string_);
    // The size is fixed by the first string, as setString only repaints. The countdown begins at
    // the full hold, so later numbers never have more digits.
    resize(static_cast<int>(std::ceil(lineWidth(nullptr, text)) + 2), static_cast<int>(std::ceil(lineHeight(nullptr, text))));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NoticeLabel::setString(std::string string) {
    string_ = std::move(string);
    update();
}

void NoticeLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    StyledText text = labelText(string_);
    drawLine(&painter, text, width() - lineWidth(&painter, text), 0);
}

CancelledNoticeView::CancelledNoticeView(std::optional<std::string> text, double width, double hold,
                                         std::function<void(CancelledNotice::Button)> onAction,
                                         foundation::MainLoop& mainLoop, const foundation::Clock& clock, QWidget* parent)
    : QWidget(parent), hold_(hold), mainLoop_(mainLoop), clock_(clock), shownAt_(clock.now()) {
    textBox_ = new KeptTextView(text, this);
    textBox_->setGeometry(0, 0, static_cast<int>(std::ceil(width)), static_cast<int>(KeptTextView::heightFor(text, width)));
    // Each handler keeps its own copy of onAction, because the constructor's argument is gone by
    // the time a button is pressed.
    auto act = [onAction](CancelledNotice::Button button) { return [onAction, button] { if (onAction) onAction(button); }; };
    buttons_.push_back(new BarButton("Paste anyway", BarButton::Style::primary, GlobalKeys::text(GlobalKeys::pasteLast),
                                     act(CancelledNotice::Button::pasteAnyway), this));
    buttons_.push_back(new BarButton("Copy", BarButton::Style::normal, std::nullopt, act(CancelledNotice::Button::copy), this));
    countdown_ = new NoticeLabel(countdownText(hold), this);
    // The width has to be set before layOut, which uses it to place the countdown at the right
    // edge; layOut then replaces the height of 0.
    resize(static_cast<int>(std::ceil(width)), 0);
    layOut();
}

CancelledNoticeView::~CancelledNoticeView() { timer_.invalidate(); }

// With a box 60 high, buttons 24 high and a label 14 high, the row starts at 69, the label is
// centred at 74 and the notice becomes 93 high.
void CancelledNoticeView::layOut() {
    const double t = textBox_->height();
    double x = 0, row = 0;
    for (BarButton* button : buttons_) {
        button->move(static_cast<int>(x), static_cast<int>(t + 9));
        x += button->width() + 8;
        row = std::max(row, static_cast<double>(button->height()));
    }
    countdown_->move(static_cast<int>(width() - countdown_->width()),
                     static_cast<int>(std::round(t + 9 + (row - countdown_->height()) / 2)));
    resize(width(), static_cast<int>(std::ceil(t + 9 + row)));
}

void CancelledNoticeView::setText(std::optional<std::string> text) {
    // The height is measured before the text is moved away on the next line, and layOut comes last
    // because it reads the new box height.
    textBox_->resize(textBox_->width(), static_cast<int>(KeptTextView::heightFor(text, textBox_->width())));
    textBox_->setText(std::move(text));
    layOut();
}

void CancelledNoticeView::enteredWindow() {
    // Stopping the old timer first keeps a second entry from leaving two running. The tick right
    // after the restart corrects the label at once instead of 0.25 s later.
    timer_.invalidate();
    shownAt_ = clock_.now();
    tick();
    timer_ = mainLoop_.scheduleRepeating(0.25, [this] { tick(); });  // invalidated before the view goes
}

void CancelledNoticeView::leftWindow() { timer_.invalidate(); }

void CancelledNoticeView::tick() {
    // The time left comes from the clock, not from counting ticks, so late or skipped ticks don't
    // add up to an error.
    double elapsed = std::chrono::duration<double>(clock_.now() - shownAt_).count();
    countdown_->setString(countdownText(hold_ - elapsed));
}

}  // namespace quendra

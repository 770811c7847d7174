// Notices on the bar: a word notice or a kept cancelled recording, 392 pt wide under the head
// row. While one shows the bar takes clicks and keeps its size.
#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/CancelledNoticeView.hpp"
#include "Sources/Quendra/Bar/CopyNoticeView.hpp"
#include "Sources/Quendra/Bar/GripPanel.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/OverlayWidget.hpp"
#include "Sources/Quendra/Bar/RunOnMainAfter.hpp"
#include "Sources/Quendra/Bar/WordNoticeView.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Executor.hpp"

#include <QImage>
#include <QPainter>

namespace quendra {
namespace {

// The bar's 420 less 14 on either side; change the two widths together.
constexpr double kNoticeWidth = 392;
constexpr double kNoticeBarWidth = 420;
// 12 under the notice and 31 above it for the head row.
constexpr double kHeadRowAndMargins = 43;
constexpr BarColor kWordNoticeAccent = BarColors::sRGB(48, 209, 88);
constexpr BarColor kCancelledColor = BarColors::sRGB(255, 197, 138);
constexpr const char* kCancelledHeadline = "Cancelled. Nothing was pasted.";
constexpr const char* kNotTypedHeadline = "Not typed";

// The "xmark.circle" sign in the cancelled colour, our own drawing, made once.
std::shared_ptr<const QImage> cancelledIcon() {
    // Built on the first call and shared afterwards, hence const.
    static const std::shared_ptr<const QImage> icon = [] {
        auto image = std::make_shared<QImage>(32, 32, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the coordinates below run over 16 points while the
        // image holds 32 pixels.
        image->setDevicePixelRatio(2);
        image->fill(Qt::transparent);
        QPainter painter(image.get());
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = QColor::fromRgbF(kCancelledColor.red, kCancelledColor.green, kCancelledColor.blue);
        QPen pen(color, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        return std::shared_ptr<const QImage>(std::move(image));
    }();
    return icon;
}

}  // namespace

// Takes ownership of the notice and fits the bar round it. The frame changes first, because the
// notice's position is worked out from the view's height: a notice 90 high asks for a bar of 133
// and lands at 133 - 12 - 90 = 31 from the top.
void Overlay::setNotice(std::unique_ptr<QWidget> notice) {
    const double n = notice->height();
    setFrame(resizedFrame({kNoticeBarWidth, n + kHeadRowAndMargins}));
    notice->setParent(widget_.get());
    // At (14, 12) from the bar's bottom left.
    notice->move(14, static_cast<int>(view_->size.height - 12 - n));
    notice->show();
    // A plain pointer into what notice_ owns. It moves to the new notice before the assignment
    // below destroys the old one, so it does not point at a deleted widget in between.
    view_->clickable = notice.get();
    notice_ = std::move(notice);
}

// Opens the bar through showRecording with a level source that stays at 0, then turns it into a
// notice. The title and accent are written after that call, so they are the ones that stand.
void Overlay::showWordNotice(const WordNotices::Content& content, std::function<void(WordNotices::Button)> action) {
    showRecording(std::nullopt, "", true, std::nullopt, std::nullopt, [] { return 0.0f; });
    view_->appName = content.title;
    view_->accent = kWordNoticeAccent;
    // The button's closure can outlive the bar; alive must be tested before anything reached
    // through this.
    std::weak_ptr<bool> alive = alive_;
    auto pressed = [this, alive, action = std::move(action)](WordNotices::Button button) {
        // The bar closes first; a notice that already timed out still runs its action.
        if (!alive.expired() && showsNotice()) {
            // Moving the number on marks closures that captured the earlier one as out of date.
            ++generation_;
            hide();
        }
        if (action) action(button);
    };
    hideGrip();
    setNotice(std::make_unique<WordNoticeView>(content, kNoticeWidth, std::move(pressed)));
    panel_->setIgnoresMouseEvents(false);
    finish(Outcome::notice(content.status), content.hold, std::nullopt);
}

// Shows the message in a notice with a copy button. The outcome passed to finish has no message of
// its own, since the notice carries it; what the failed kind adds is the orange outline.
void Overlay::flashWithCopy(const std::string& message, std::function<void()> copy, double seconds) {
    // Where the bar shows no panel, the message reaches the user as a notification, without a button.
    if (!environment_.panels.showsFloatingPanels()) {
        flash(message, true, seconds);
        return;
    }
    showRecording(std::nullopt, "", true, std::nullopt, std::nullopt, [] { return 0.0f; });
    view_->appName = kNotTypedHeadline;
    std::weak_ptr<bool> alive = alive_;
    // Captures the number of this showing. A late press still copies, but it closes the bar only
    // if nothing newer has taken it over.
    auto pressed = [this, alive, shownAt = generation_, copy = std::move(copy)] {
        if (!alive.expired() && generation_ == shownAt) {
            ++generation_;
            hide();
        }
        if (copy) copy();
    };
    hideGrip();
    setNotice(std::make_unique<CopyNoticeView>(message, kNoticeWidth, std::move(pressed)));
    panel_->setIgnoresMouseEvents(false);
    finish(Outcome::failed(""), seconds, std::nullopt);
}

// Shows the kept recording's notice and arranges its closing after hold seconds.
// cancelledGeneration_ records which showing belongs to it, and the other cancelled-notice methods
// go by that through cancelledShowing.
void Overlay::showCancelled(const std::optional<std::string>& text, std::function<void(CancelledNotice::Button)> tapped,
                            double hold) {
    showRecording(std::nullopt, "", true, std::nullopt, std::nullopt, [] { return 0.0f; });
    view_->appName = kCancelledHeadline;
    view_->appIcon = cancelledIcon();
    view_->nameColor = kCancelledColor;
    view_->accent = kCancelledColor;
    auto notice = std::make_unique<CancelledNoticeView>(text, kNoticeWidth, hold, std::move(tapped), environment_.mainLoop,
                                                        environment_.clock);
    // Kept because ownership moves into setNotice, while enteredWindow has to wait until the
    // notice has its parent and place.
    CancelledNoticeView* placed = notice.get();
    hideGrip();
    setNotice(std::move(notice));
    placed->enteredWindow();
    const int shownAt = generation_;
    cancelledGeneration_ = shownAt;
    panel_->setIgnoresMouseEvents(false);
    // Put in place before redraw and fitStatus, so both work from an empty status.
    view_->phase = Done{Outcome::notice("")};
    redraw();
    fitStatus();
    finish(Outcome::notice(""), hold, std::nullopt);
    std::weak_ptr<bool> alive = alive_;
    runOnMainAfter(environment_.mainLoop, hold, [this, alive, shownAt] {
        // A timer from an earlier notice must not close a later one: if the first was shown at 5
        // and the next at 7, the first timer compares 7 with 5 and stops. closeCancelledNotice
        // alone would find the later notice showing and close it.
        if (!alive.expired() && cancelledGeneration_ == shownAt) closeCancelledNotice();
    });
}

// Null when there is no notice or it is of another kind.
CancelledNoticeView* Overlay::cancelledNotice() const { return dynamic_cast<CancelledNoticeView*>(notice_.get()); }

// The three tests go together: the panel is up, no newer showing has begun, and the notice is of
// the cancelled kind. Callers rely on the last one when they dereference cancelledNotice().
bool Overlay::cancelledShowing() const {
    return panel_->isVisible() && cancelledGeneration_ == generation_ && cancelledNotice();
}

// Tells whether it closed anything. A second call returns false, as the number has moved on.
bool Overlay::closeCancelledNotice() {
    if (!cancelledShowing()) return false;
    ++generation_;
    hide();
    return true;
}

// Keeps the notice's top edge still while its height follows the text. Growing from 90 to 108 adds
// 18 to the bar, and H + 18 - 12 - 108 equals H - 12 - 90. A shorter text shrinks the bar in the
// same way, and an unchanged height leaves the frame alone.
void Overlay::updateCancelledText(const std::string& text) {
    if (!cancelledShowing()) return;
    CancelledNoticeView& notice = *cancelledNotice();
    const int old = notice.height();
    notice.setText(text);
    const int grown = notice.height() - old;
    if (grown == 0) return;
    const appkit::Size size = panel_->frame().size;
    setFrame(resizedFrame({size.width, size.height + grown}));
    notice.move(14, static_cast<int>(view_->size.height - 12 - notice.height()));
}

std::optional<std::string> Overlay::cancelledText() const {
    if (!cancelledShowing()) return std::nullopt;
    return cancelledNotice()->text();
}

std::optional<std::string> Overlay::cancelledHeadline() const {
    if (!cancelledShowing()) return std::nullopt;
    return view_->appName;
}

// Button titles in the notice's order, with the countdown's text last; empty when no cancelled
// notice shows.
std::vector<std::string> Overlay::cancelledLabels() const {
    if (!cancelledShowing()) return {};
    std::vector<std::string> labels;
    for (const BarButton* button : cancelledNotice()->buttons()) labels.push_back(button->title());
    labels.push_back(cancelledNotice()->countdown().string());
    return labels;
}

std::optional<Overlay::CancelledFrames> Overlay::cancelledFrames() const {
    if (!cancelledShowing()) return std::nullopt;
    const CancelledNoticeView& notice = *cancelledNotice();
    // Relative to the text box's parent and top-down, unlike the notice's own place below, which
    // is counted from the bar's bottom left.
    const QRect box = notice.textBox().geometry();
    return CancelledFrames{{{double(box.x()), double(box.y())}, {double(box.width()), double(box.height())}},
                           {{14, 12}, {double(notice.width()), double(notice.height())}},
                           panel_->frame()};
}

}  // namespace quendra

// Moving the bar by its grip: the drop snaps it onto its screen, makes the place that screen's
// spot and says so in a note for a moment.
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Bar/GripPanel.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/OverlayWidget.hpp"
#include "Sources/Quendra/Bar/RunOnMainAfter.hpp"
#include "Platform/AppKit/Panels.hpp"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace quendra {
namespace {

constexpr double kNoteHeight = 30;
constexpr double kNoteSeconds = 2.6;

StyledText noteLabel() {
    return {{{barMovedNoteText, {{12.5, BarFont::Weight::semibold}, BarColors::white, 0, std::nullopt}}}};
}

// The note: a dark rounded plate with its one line.
class MovedNoteView final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0.06, 0.06, 0.06, 0.92));
        painter.drawRoundedRect(QRectF(rect()), 9, 9);
        StyledText label = noteLabel();
        BarPainting::drawLine(&painter, label, 12, (kNoteHeight - BarPainting::lineHeight(&painter, label)) / 2);
    }
};

appkit::Point centre(const appkit::Rect& rect) { return {rect.minX() + rect.size.width / 2, rect.minY() + rect.size.height / 2}; }

}  // namespace

// Measured from the bar's top edge, so extra rows below do not shift the grip. With the bar's top
// at 100 it spans 71 to 95.
void Overlay::placeGrip() {
    if (!view_->showsGrip) return;
    const appkit::Rect bar = panel_->frame();
    const appkit::Rect frame{{bar.minX() + 9, bar.minY() + bar.size.height - 29}, {20, 24}};
    if (grip_->panel().frame() != frame) grip_->panel().setFrame(frame);
}

void Overlay::hideGrip() {
    if (grip_->panel().hasParent()) panel_->removeChild(grip_->panel());
    grip_->panel().orderOut();
    // Redraws only when a flag really changes, as hide can call this for a bar that is already
    // hidden.
    if (view_->showsGrip || view_->gripHot) {
        view_->showsGrip = false;
        view_->gripHot = false;
        redraw();
    }
}

void Overlay::gripHover(bool hot) {
    view_->gripHot = hot;
    redraw();
}

void Overlay::dragBegan() {
    if (!panel_->isVisible() || !view_->showsGrip) return;
    drag_ = Drag{environment_.panels.mouseLocation(), panel_->frame().origin};
    view_->gripDragging = true;
    redraw();
}

void Overlay::dragMoved() {
    if (!drag_) return;
    const appkit::Point mouse = environment_.panels.mouseLocation();
    appkit::Rect frame = panel_->frame();
    // Works from where the drag began, not from the last move, so no error builds up. An origin of
    // 100 with the mouse going from 250 to 270 gives 120.
    frame.origin = {drag_->origin.x + mouse.x - drag_->mouse.x, drag_->origin.y + mouse.y - drag_->mouse.y};
    setFrame(frame);
}

// Runs on release and also from hide. Clearing drag_ first means one drag is snapped and saved
// once.
void Overlay::dragEnded() {
    if (!drag_) return;
    drag_.reset();
    view_->gripDragging = false;
    redraw();
    const appkit::Rect dropped = panel_->frame();
    // The bar's middle decides the screen, then the pointer, then the first screen in the list.
    auto screen = screenContaining(centre(dropped));
    if (!screen) screen = screenContaining(environment_.panels.mouseLocation());
    if (!screen) {
        auto screens = environment_.screens();
        if (screens.empty()) return;
        screen = screens.front();
    }
    const appkit::Rect area = screen->visibleFrame;
    const appkit::Rect snapped = BarPlacement::snap(dropped, area);
    if (snapped != dropped) setFrame(snapped);
    // Later resizes use the screen the bar was dropped on and hold its top edge, even if it opened
    // elsewhere.
    placedArea_ = area;
    topAnchored_ = true;
    // A screen without a key keeps the bar where it snapped, but saves nothing.
    if (auto key = BarPlacement::screenKey(*screen)) {
        saveBarSpot(*key, BarPlacement::spot(snapped, area, screen->name));
        showMovedNote(snapped, area);
    }
}

void Overlay::showMovedNote(const appkit::Rect& frame, const appkit::Rect& area) {
    const double width = std::ceil(BarPainting::lineWidth(nullptr, noteLabel())) + 24;
    // The panel and its view are made on the first drop and reused; later calls only move and show
    // them.
    if (!toast_) {
        appkit::FloatingPanelStyle style;
        style.ignoresMouseEvents = true;
        toast_ = environment_.panels.makeFloatingPanel(style, {{0, 0}, {width, kNoteHeight}});
        toastView_ = std::make_unique<MovedNoteView>();
        toast_->setContent(toastView_.get());
    }
    double y = frame.maxY() + 8;  // above the bar, or below it when that leaves the area
    // With the area's top at 900 and the bar's at 870, the note would reach 908, past 896, so it
    // goes below the bar.
    if (y + kNoteHeight > area.maxY() - 4) y = frame.minY() - 8 - kNoteHeight;
    const double x = frame.minX() + frame.size.width / 2 - width / 2;
    toast_->setFrame(BarPlacement::snap({{x, y}, {width, kNoteHeight}}, area));
    toast_->setAlphaValue(1);
    toast_->orderFront();
    const int shown = ++toastGeneration_;
    std::weak_ptr<bool> alive = alive_;
    runOnMainAfter(environment_.mainLoop, kNoteSeconds, [this, alive, shown] {
        // A second drop within the 2.6 seconds raises the count, so the first timer leaves the
        // newer note up.
        if (!alive.expired() && toastGeneration_ == shown) toast_->orderOut();
    });
}

}  // namespace quendra

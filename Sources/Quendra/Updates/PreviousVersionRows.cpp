/*
 * Builds and paints the sheet's small widgets from values handed to their constructors. The
 * widgets keep that data and offer no setters, so a new state is shown by making new widgets.
 * StepsLine lays out its texts and creates one StepSegment per segment, which then paints itself.
 * Row frames and segments read their colours from the palette at each paint, while WarnBox uses a
 * fixed orange.
 */
#include "Sources/Quendra/Updates/PreviousVersionRows.hpp"

#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>

namespace quendra {
namespace {

QColor accent(const QWidget& widget) { return widget.palette().color(QPalette::Highlight); }
// `opacity` runs from 0 to 1 and replaces the palette colour's own alpha instead of scaling it.
QColor secondary(const QWidget& widget, double opacity) {
    QColor color = widget.palette().color(QPalette::PlaceholderText);
    color.setAlphaF(float(opacity));
    return color;
}

// The label comes back without a parent. The caller must add it to a layout, whose widget then
// owns it.
QLabel* boldLabel(const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

// A click doesn't change the row itself; it calls `pick`, which must not be empty.
VersionRow::VersionRow(const PreviousVersion::Item& item, bool picked, std::function<void()> pick, QWidget* parent)
    : QAbstractButton(parent), picked_(picked), content_(new QWidget(this)) {
    // The button has no text of its own, so assistive tools need this name.
    setAccessibleName(QString::fromStdString(PreviousVersion::releaseName(item.version)));
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(11, 9, 11, 9);
    row->setSpacing(10);
    auto* symbol = new QLabel(picked ? "◉" : "○");
    symbol->setStyleSheet(picked ? "color: palette(highlight);" : "color: palette(placeholder-text);");
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(boldLabel(PreviousVersion::releaseName(item.version)));
    if (item.note) column->addWidget(new Caption(*item.note));
    row->addLayout(column, 1);
    // The whole rectangle takes the click: the content lets mouse events through.
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, [pick = std::move(pick)] { pick(); });
}

// The layout belongs to content_, not to the row, so the base class would have no size to offer
// the enclosing layout.
QSize VersionRow::sizeHint() const { return content_->sizeHint(); }

void VersionRow::paintEvent(QPaintEvent*) {
    // No layout places content_, so it is fitted to the row here and follows a resize with the
    // next paint.
    content_->setGeometry(rect());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = picked_ ? 1.5 : 1;
    painter.setPen(QPen(picked_ ? accent(*this) : secondary(*this, 0.35), width));
    // A pen is centred on its path, so the frame moves in by half its width to stay inside.
    // Picked, that is 0.75 a side: a 300 by 50 row gets a 298.5 by 48.5 frame.
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
}

StepSegment::StepSegment(const PreviousVersion::Segment& segment, QWidget* parent) : QWidget(parent), segment_(segment) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (segment.kind == PreviousVersion::Segment::Kind::busy) startTimer(33);  // at most 30 redraws a second
}

// For times from zero up the result stays below 20. At 1.0 s, the remainder 0.2 is a quarter of
// the period and gives 5.
double StepSegment::stripeOffset(double seconds) { return std::fmod(seconds, 0.8) / 0.8 * 20; }

void StepSegment::timerEvent(QTimerEvent*) {
    // Skipping hidden redraws loses nothing, because the offset comes from the clock and not from
    // a count of ticks.
    if (isVisible()) update();
}

void StepSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    const double radius = whole.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(whole, radius, radius);
    // The track goes down first for each kind, so `empty` has nothing to add.
    painter.fillPath(capsule, secondary(*this, 0.22));
    using Kind = PreviousVersion::Segment::Kind;
    switch (segment_.kind) {
    case Kind::empty: break;
    case Kind::full: painter.fillPath(capsule, accent(*this)); break;
    case Kind::filling: {
        QPainterPath part;
        // A negative fraction is held at zero width. A fraction of 0.5 on a 100 wide bar fills 50.
        part.addRoundedRect(QRectF(0, 0, std::max(0.0, segment_.fraction * whole.width()), whole.height()), radius, radius);
        painter.fillPath(part, accent(*this));
        break;
    }
    case Kind::busy: {
        // Without the clip the stripes would spill over the rounded ends.
        painter.setClipPath(capsule);
        painter.fillRect(whole, accent(*this));
        // The wall clock sets the phase, so busy segments move in step without sharing state, and
        // a rebuilt one carries on where the old one was.
        const double seconds = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 978307200.0;
        const double h = whole.height(), w = whole.width();
        QColor white(255, 255, 255);
        white.setAlphaF(0.35f);
        // Starts a period plus the slant to the left, so no gap opens at the edge. With height 6
        // and offset 10 the stripes start at -16, 4, 24 and so on. When the offset wraps from 20
        // to 0, each stripe lands where its neighbour was, and the jump can't be seen.
        for (double x = -20 - h + stripeOffset(seconds); x < w + h; x += 20) {
            QPainterPath stripe;
            // A band 10 wide, leaning right by the bar's height, which leaves 10 of accent colour
            // before the next.
            stripe.moveTo(x, h);
            stripe.lineTo(x + 10, h);
            stripe.lineTo(x + 10 + h, 0);
            stripe.lineTo(x + h, 0);
            stripe.closeSubpath();
            painter.fillPath(stripe, white);
        }
        break;
    }
    }
}

StepsLine::StepsLine(const PreviousVersion::Line& line, QWidget* parent) : QWidget(parent), line_(line) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* label = new QLabel(QString::fromStdString(line.label));
    QFont semibold = label->font();
    semibold.setWeight(QFont::DemiBold);
    label->setFont(semibold);
    top->addWidget(label);
    top->addStretch(1);
    if (line.detail) {
        top->addWidget(new QLabel(QString::fromStdString(*line.detail)));  // one line, never wrapped
    }
    column->addLayout(top);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    // Equal stretch gives each step the same width, however long it takes.
    for (const auto& segment : line.segments) bar->addWidget(new StepSegment(segment), 1);
    column->addLayout(bar);
    setAccessibleName(QString::fromStdString(line.label + (line.detail ? " " + *line.detail : "")));
}

WarnBox::WarnBox(const std::string& text, QWidget* parent) : QLabel(QString::fromStdString(text), parent) {
    setWordWrap(true);
    setContentsMargins(9, 7, 9, 7);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() - 2);
    setFont(caption);
}

void WarnBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(255, 149, 0), stroke(255, 149, 0);
    fill.setAlphaF(0.12f);
    stroke.setAlphaF(0.55f);
    painter.setBrush(fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    // QLabel opens its own painter on this widget, so ours must end first. Calling it last puts
    // the text over the box.
    painter.end();
    QLabel::paintEvent(event);
}

}  // namespace quendra

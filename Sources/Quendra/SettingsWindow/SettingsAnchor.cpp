/*
 * Wraps a settings row and paints a rounded, translucent fill behind it while the highlight's
 * target equals the row's id. A change of target reaches follow, which starts a fade towards the
 * new opacity. Each step of the fade stores its value and asks for a repaint, and paintEvent draws
 * with the value stored last.
 */
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"

#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quendra {
namespace {

constexpr double kLitOpacity = 0.22;
constexpr int kReach = 5;  // the light reaches this far beyond the row

}  // namespace

SettingsAnchor::SettingsAnchor(std::string anchorID, SettingsHighlight& highlight, QWidget* row, QWidget* parent)
    : QWidget(parent), anchorID_(std::move(anchorID)), fade_(new QVariantAnimation(this)) {
    setProperty("settingsAnchor", QString::fromStdString(anchorID_));
    auto* layout = new QVBoxLayout(this);
    // The margins make the anchor larger than the row, which lets a fill drawn over the whole
    // anchor reach past it.
    layout->setContentsMargins(kReach, kReach, kReach, kReach);
    layout->addWidget(row);
    fade_->setDuration(300);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    follow(highlight.target());
    opacity_ = lit_ ? kLitOpacity : 0;
    subscription_ = highlight.subscribe([this](const std::optional<std::string>& target) { follow(target); });
}

SettingsAnchor::~SettingsAnchor() = default;

void SettingsAnchor::follow(const std::optional<std::string>& target) {
    const bool lit = target == anchorID_;
    // Naming the same row again leaves a running fade alone.
    if (lit == lit_) return;
    lit_ = lit;
    fade_->stop();
    // Starts from the opacity now showing, so a fade turned back at 0.1 goes from 0.1 to 0 without
    // a jump.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(lit ? kLitOpacity : 0.0);
    fade_->start();
}

void SettingsAnchor::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(static_cast<float>(opacity_));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

}  // namespace quendra

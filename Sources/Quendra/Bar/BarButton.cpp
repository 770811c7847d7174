/*
 * Paints a button whose size is settled once and turns a left click into one call of its action.
 * The constructor builds and measures the texts and resizes the widget to fit them; painting
 * measures them again on the real device and centres them in that size, so the paddings in both
 * places must agree. A press only sets the flag that darkens the fill, and the release clears it
 * and decides whether the action runs.
 */
#include "Sources/Quendra/Bar/BarButton.hpp"

#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quendra {
namespace {

using namespace BarPainting;
using namespace BarColors;
using Style = BarButton::Style;

constexpr BarColor kPrimaryBlue = sRGB(10, 132, 255);
constexpr BarColor kLinkBlue = sRGB(90, 176, 255);
constexpr BarColor kPrimaryKeyText = sRGB(230, 240, 255);
constexpr BarColor kPrimaryChipOutline = sRGB(90, 165, 255);

StyledText keyText(const std::string& key, Style style) {
    return {{{key, {{11, BarFont::Weight::regular}, style == Style::primary ? kPrimaryKeyText : white.withAlpha(0.8), 0,
                    std::nullopt}}}};
}

BarColor fillColor(Style style) {
    switch (style) {
        case Style::small: return white.withAlpha(0.08);
        // Alpha 0 leaves only the stroke visible, and pressed() keeps the alpha.
        case Style::outline: return {0, 0, 0, 0};
        case Style::primary: return kPrimaryBlue;
        case Style::normal:
        // paintEvent draws no chrome for a link, so for that style this value is not used; the
        // case completes the switch.
        case Style::link: return white.withAlpha(0.14);
    }
    return white;
}

BarColor strokeColor(Style style) {
    if (style == Style::primary) return kPrimaryBlue;
    if (style == Style::small) return white.withAlpha(0.18);
    return white.withAlpha(0.22);
}

// Blended a quarter of the way towards black, its alpha kept: the pressed look.
BarColor pressed(const BarColor& color) { return {color.red * 0.75, color.green * 0.75, color.blue * 0.75, color.alpha}; }

}  // namespace

StyledText BarButton::titleText(const std::string& title, Style style) {
    switch (style) {
        case Style::link: return {{{title, {{12, BarFont::Weight::regular}, kLinkBlue, 0, std::nullopt}}}};
        case Style::small: return {{{title, {{11, BarFont::Weight::semibold}, white.withAlpha(0.7), 0, std::nullopt}}}};
        default: return {{{title, {{12, BarFont::Weight::semibold}, white, 0, std::nullopt}}}};
    }
}

BarButton::BarButton(const std::string& title, Style style, const std::optional<std::string>& key,
                     std::function<void()> action, QWidget* parent)
    : QWidget(parent), title_(titleText(title, style)), titleString_(title), style_(style), action_(std::move(action)),
      label_(key ? title + " " + *key : title) {
    if (key) key_ = keyText(*key, style);
    // There is no painter yet, so the text is measured without a device, where qFont assumes 72
    // dpi.
    const double tw = lineWidth(nullptr, title_), th = lineHeight(nullptr, title_);
    // The 16 is the gap of 6 before the chip plus 5 of padding on each side of the key, as
    // paintEvent lays them out.
    const double keyExtra = key_ ? std::ceil(lineWidth(nullptr, *key_)) + 16 : 0;
    const double across = style == Style::small ? 7 : style == Style::link ? 0 : 9;
    const double down = style == Style::small ? 1 : style == Style::link ? 0 : 2;
    const double border = style == Style::link ? 0 : 2;
    // Rounded up so that the text is not cut. A normal title 40.3 wide and 15 high without a key
    // gives 40.3 + 18 + 2 = 60.3, so 61, by 15 + 4 + 2 = 21.
    resize(static_cast<int>(std::ceil(tw + keyExtra + 2 * across + border)), static_cast<int>(std::ceil(th + 2 * down + border)));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(label_));
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    if (style_ != Style::link) {
        // A pen 1 wide is centred on its path, so the inset of a half puts the border on whole
        // pixels inside the widget.
        QRectF chrome(0.5, 0.5, W - 1, H - 1);
        BarColor fill = fillColor(style_);
        painter.setBrush(qColor(down_ ? pressed(fill) : fill));
        painter.setPen(QPen(qColor(strokeColor(style_)), 1));
        painter.drawRoundedRect(chrome, 7, 7);
    }
    const double tw = lineWidth(&painter, title_), th = lineHeight(&painter, title_);
    if (!key_) {
        drawLine(&painter, title_, (W - tw) / 2, (H - th) / 2);
    } else {
        const double kw = lineWidth(&painter, *key_), kh = lineHeight(&painter, *key_);
        // Title, gap and chip are centred as one block, 6 + kw + 10 being the part the key adds.
        const double x = (W - (tw + 6 + kw + 10)) / 2;
        drawLine(&painter, title_, x, (H - th) / 2);
        QRectF chip(x + tw + 6, (H - kh - 2) / 2, kw + 10, kh + 2);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(qColor(style_ == Style::primary ? kPrimaryChipOutline : white.withAlpha(0.3)), 1));
        painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        drawLine(&painter, *key_, chip.left() + 5, chip.top() + 1);
    }
    if (style_ == Style::link) {
        // The single underline of a link.
        painter.setPen(QPen(qColor(kLinkBlue), 1));
        // (H + th) / 2 is the bottom of the centred text. With both at 15 the line lies at 13.5
        // and fills the pixel row from 13 to 14.
        const double y = (H + th) / 2 - 1.5;
        painter.drawLine(QPointF((W - tw) / 2, y), QPointF((W + tw) / 2, y));
    }
}

void BarButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    down_ = true;
    update();
}

void BarButton::mouseReleaseEvent(QMouseEvent* event) {
    // Without a left press that began on this button, a release does nothing.
    if (event->button() != Qt::LeftButton || !down_) return;
    down_ = false;
    update();
    // Qt sends the release here even when the pointer has left the widget, so dragging off cancels
    // the click. The action comes last, after the flag is cleared, so no member is touched once it
    // returns.
    if (rect().contains(event->position().toPoint()) && action_) action_();
}

}  // namespace quendra

/*
 * Paints the status item's picture for each style with QPainter and copies it into an RGBA image
 * that carries its icon theme name. menuBarIcon chooses the path: recording returns one shared
 * coloured image, the other styles paint a new template. Both go through drawnImage, which owns
 * the canvas and runs a drawing callback on it. The glyph's coordinates are for an 18 × 18 square,
 * and the recording picture scales them to fit its pill.
 */
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"

#include "Sources/Quendra/Bar/BarColor.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstring>
#include <functional>

namespace quendra {
namespace {

struct SpeedLine {
    double from, to, y;
};
constexpr SpeedLine kFullSet[] = {{1.8, 5.1, 6.8}, {1.0, 5.0, 9.4}, {1.8, 4.2, 12.0}};
constexpr SpeedLine kShortSet[] = {{1.0, 5.0, 9.4}};

QPen roundPen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

void strokeGlyphOutline(QPainter& painter, const QColor& color) {
    QPainterPath outline(QPointF(15.2, 4.6));
    outline.cubicTo(QPointF(14.4, 3.4), QPointF(12.9, 2.7), QPointF(11.2, 2.7));
    outline.cubicTo(QPointF(9.0, 2.7), QPointF(7.3, 3.8), QPointF(7.3, 5.6));
    outline.cubicTo(QPointF(7.3, 9.2), QPointF(15.2, 8.0), QPointF(15.2, 11.8));
    outline.cubicTo(QPointF(15.2, 13.7), QPointF(13.4, 15.0), QPointF(11.1, 15.0));
    outline.cubicTo(QPointF(9.3, 15.0), QPointF(7.8, 14.3), QPointF(7.0, 13.1));
    painter.setPen(roundPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// Taking the array by reference keeps its length, so sets of three lines and of one line share
// this code.
template <size_t N>
void strokeSpeedLines(QPainter& painter, const QColor& color, const SpeedLine (&lines)[N]) {
    painter.setPen(roundPen(color, 1.4));
    for (const auto& line : lines) painter.drawLine(QPointF(line.from, line.y), QPointF(line.to, line.y));
}

// The dot of the wake word: a round hole at the lower right with a dimmer dot inside.
void drawListeningMark(QPainter& painter) {
    painter.setPen(Qt::NoPen);
    // Clear mode erases whatever lies under the shape; the brush only has to fill it, and its
    // colour doesn't matter.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(11.5, 11, 7, 7));
    // Without this the dot would erase too. Hole and dot share the centre (15, 14.5), with radii
    // 3.5 and 2.25, so a clear ring 1.25 wide stays between dot and glyph.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(BarPainting::qColor(BarColors::black.withAlpha(0.55)));
    painter.drawEllipse(QRectF(12.75, 12.25, 4.5, 4.5));
}

// Points are pixels; y runs down from the top left.
appkit::Image drawnImage(int width, int height, bool isTemplate, std::string name, const char* description,
                         const std::function<void(QPainter&)>& draw) {
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
    }
    // Also undoes the premultiplied alpha, so a half-covered edge pixel of the red pill keeps its
    // full red beside an alpha of about half.
    QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888);
    appkit::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    // Copying by row packs the pixels at width * 4 bytes, whatever stride the QImage has: 24 × 18
    // gives 18 rows of 96 bytes.
    for (int row = 0; row < height; ++row)
        std::memcpy(image.rgba.data() + static_cast<size_t>(row) * width * 4, rgba.constScanLine(row),
                    static_cast<size_t>(width) * 4);
    image.name = std::move(name);
    image.isTemplate = isTemplate;
    image.accessibilityDescription = description;
    return image;
}

std::shared_ptr<const appkit::Image> recordingMenuBarImage() {
    // Made on the first call and kept for the life of the program, so every caller gets the same
    // pointer.
    static const auto shared = std::make_shared<const appkit::Image>(
        drawnImage(24, 18, false, menuBarIconName(MenuBarIconStyle::recording, false), "Quendra, recording", [](QPainter& painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(BarPainting::qColor(BarColors::red));
            painter.drawRoundedRect(QRectF(0, 1, 24, 16), 4.5, 4.5);
            // The shift comes before the scale, so it counts in whole points. The glyph's x from
            // 1.0 to 15.2 lands on 6.3 to 17.66, about the middle of the 24 wide pill; the pen
            // widths shrink by 0.8 as well.
            painter.translate(5.5, 1.9);
            painter.scale(0.8, 0.8);
            strokeGlyphOutline(painter, Qt::white);
            strokeSpeedLines(painter, Qt::white, kFullSet);
        }));
    return shared;
}

void drawMenuBarGlyph(QPainter& painter, MenuBarIconStyle style, bool listening) {
    QColor stroke = BarPainting::qColor(BarColors::black.withAlpha(style == MenuBarIconStyle::loading ? 0.45 : 1.0));
    strokeGlyphOutline(painter, stroke);
    if (style == MenuBarIconStyle::processing) strokeSpeedLines(painter, stroke, kShortSet);
    else if (style != MenuBarIconStyle::loading) strokeSpeedLines(painter, stroke, kFullSet);
    // Has to come last, since the hole is cut out of what is already painted.
    if (listening) drawListeningMark(painter);
}

}  // namespace

std::shared_ptr<const appkit::Image> menuBarIcon(MenuBarIconStyle style, bool listening) {
    if (style == MenuBarIconStyle::recording) return recordingMenuBarImage();
    // Capturing by reference is enough, because drawnImage runs the callback before it returns.
    return std::make_shared<const appkit::Image>(drawnImage(18, 18, true, menuBarIconName(style, listening), "Quendra",
                                                            [&](QPainter& painter) { drawMenuBarGlyph(painter, style, listening); }));
}

std::string menuBarIconName(MenuBarIconStyle style, bool listening) {
    const std::string base = "app.quendra.Quendra";
    // Idle adds no style part and falls out to the last return, giving
    // "app.quendra.Quendra-symbolic" when not listening. Recording has neither a listening form
    // nor the "-symbolic" ending.
    switch (style) {
    case MenuBarIconStyle::recording: return base + "-recording";
    case MenuBarIconStyle::idle: break;
    case MenuBarIconStyle::loading: return base + (listening ? "-loading-listening" : "-loading") + "-symbolic";
    case MenuBarIconStyle::processing: return base + (listening ? "-processing-listening" : "-processing") + "-symbolic";
    }
    return base + (listening ? "-listening" : "") + "-symbolic";
}

}  // namespace quendra

/*
 * Paints a command's icon from strokes laid out in a 1 by 1 box. A symbol name is looked up in a
 * small table of drawing functions, and a name without an entry falls back to the question mark.
 * paintEvent() then fills the tinted square, scales the painter so that the unit box covers the
 * glyph's area, and strokes the path in the accent colour. New drawings should stay within 0 to 1
 * on both axes, or they will spill out of that area.
 */
#include "Sources/Quendra/VoiceCommands/CommandGlyph.hpp"

#include <QPainter>
#include <array>
#include <initializer_list>
#include <utility>

namespace quendra {
namespace {

// Adds a stroke through the points, closed back to the first when asked.
void addLine(QPainterPath& path, std::initializer_list<QPointF> points, bool closed = false) {
    // Starting with moveTo() opens a new subpath, so several calls on one path give separate
    // strokes with no line joining them.
    bool first = true;
    for (const QPointF& point : points) {
        if (first) path.moveTo(point);
        else path.lineTo(point);
        first = false;
    }
    if (closed) path.closeSubpath();
}

// A paper plane flying up to the right, with its fold.
QPainterPath paperPlane() {
    QPainterPath path;
    addLine(path, {{0.05, 0.45}, {0.95, 0.08}, {0.62, 0.92}, {0.45, 0.57}}, true);
    addLine(path, {{0.45, 0.57}, {0.95, 0.08}});
    return path;
}

// The Return key's arrow: down from the top right, then left to an arrowhead.
QPainterPath returnArrow() {
    QPainterPath path;
    addLine(path, {{0.85, 0.12}, {0.85, 0.62}, {0.15, 0.62}});
    addLine(path, {{0.38, 0.38}, {0.15, 0.62}, {0.38, 0.86}});
    return path;
}

// A microphone capsule in its stand.
QPainterPath microphone() {
    QPainterPath path;
    // The corner radius of 0.15 is half the width of 0.30, which makes both ends full half
    // circles.
    path.addRoundedRect(QRectF(0.35, 0.05, 0.30, 0.55), 0.15, 0.15);
    path.moveTo(0.18, 0.45);
    // Qt measures angles anticlockwise from three o'clock, so this runs from the left edge through
    // the bottom to the right edge. Its lowest point is 0.18 + 0.55 = 0.73, where the stem begins.
    path.arcTo(QRectF(0.18, 0.18, 0.64, 0.55), 180, 180);
    addLine(path, {{0.5, 0.73}, {0.5, 0.93}});
    addLine(path, {{0.32, 0.93}, {0.68, 0.93}});
    return path;
}

// A square open at the top right, with a pencil writing into it.
QPainterPath squareAndPencil() {
    QPainterPath path;
    addLine(path, {{0.55, 0.15}, {0.1, 0.15}, {0.1, 0.9}, {0.85, 0.9}, {0.85, 0.45}});
    addLine(path, {{0.4, 0.62}, {0.45, 0.45}, {0.82, 0.08}, {0.94, 0.2}, {0.57, 0.57}}, true);
    return path;
}

// A loudspeaker with two sound waves.
QPainterPath speakerWaves() {
    QPainterPath path;
    addLine(path, {{0.05, 0.38}, {0.2, 0.38}, {0.42, 0.18}, {0.42, 0.82}, {0.2, 0.62}, {0.05, 0.62}}, true);
    for (const QRectF& wave : {QRectF(0.38, 0.32, 0.24, 0.36), QRectF(0.4, 0.15, 0.5, 0.7)}) {
        // Moving to the arc's start first keeps arcTo() from drawing a line to it from the
        // previous stroke. The sweep from 50 to -50 degrees leaves just the right-hand side of
        // each ellipse.
        path.arcMoveTo(wave, 50);
        path.arcTo(wave, 50, -100);
    }
    return path;
}

// A raised open hand: four fingers and a thumb over the palm.
QPainterPath raisedHand() {
    QPainterPath path;
    const std::array<std::pair<double, double>, 4> fingers{{{0.3, 0.25}, {0.43, 0.08}, {0.56, 0.1}, {0.69, 0.22}}};
    for (auto [x, top] : fingers) addLine(path, {{x, 0.55}, {x, top}});
    // The palm is one stroke from the first finger's foot, round the bottom and up to the thumb's
    // tip at (0.93, 0.4). The short line at the end joins the last finger to the thumb's base.
    path.moveTo(0.3, 0.55);
    path.lineTo(0.3, 0.7);
    path.quadTo(0.35, 0.95, 0.55, 0.95);
    path.quadTo(0.78, 0.95, 0.8, 0.7);
    path.lineTo(0.8, 0.55);
    path.lineTo(0.93, 0.4);
    addLine(path, {{0.69, 0.55}, {0.8, 0.55}});
    return path;
}

// The hook runs clockwise from 160 degrees over the top to -70, then bends down to the stem's end
// at 0.68. The dot is a separate small circle below it.
QPainterPath questionMark() {
    QPainterPath path;
    path.arcMoveTo(QRectF(0.27, 0.06, 0.46, 0.4), 160);
    path.arcTo(QRectF(0.27, 0.06, 0.46, 0.4), 160, -230);
    path.quadTo(0.5, 0.5, 0.5, 0.68);
    path.addEllipse(QPointF(0.5, 0.88), 0.05, 0.05);
    return path;
}

using Drawing = QPainterPath (*)();

// Names must match exactly. "questionmark" has no entry, so it gets null like an unknown name, and
// drawn() is false for it. The array's size is written out, so another drawing needs a larger
// number as well.
Drawing drawingFor(std::string_view symbolName) {
    static constexpr std::array<std::pair<std::string_view, Drawing>, 6> drawings{{
        {"paperplane", paperPlane},
        {"return", returnArrow},
        {"mic", microphone},
        {"square.and.pencil", squareAndPencil},
        {"speaker.wave.2", speakerWaves},
        {"hand.raised", raisedHand},
    }};
    for (const auto& [name, drawing] : drawings)
        if (name == symbolName) return drawing;
    return nullptr;
}

}  // namespace

CommandGlyph::CommandGlyph(std::string_view symbolName, Look look, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), look_(look) {
    setFixedSize(look.side, look.side);
    setAccessibleName(QString::fromStdString(symbolName_));
}

bool CommandGlyph::drawn(std::string_view symbolName) { return drawingFor(symbolName) != nullptr; }

QPainterPath CommandGlyph::strokes(std::string_view symbolName) {
    Drawing drawing = drawingFor(symbolName);
    return drawing ? drawing() : questionMark();
}

void CommandGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the palette at each paint, so a repaint picks up a changed accent colour.
    const QColor accent = palette().color(QPalette::Highlight);
    QColor tint = accent;
    tint.setAlphaF(0.14f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), look_.radius, look_.radius);

    const double size = look_.glyph;
    // Centres the drawing: a 15 pixel glyph in a 32 pixel square leaves 8.5 pixels on each side.
    painter.translate((width() - size) / 2.0, (height() - size) / 2.0);
    painter.scale(size, size);
    // The pen is scaled along with the painter, so its width is divided by the size first: 1.5 /
    // 15 = 0.1 units, which comes out as 1.5 pixels again.
    QPen pen(accent, 1.5 / size);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // The brush still holds the tint, which would otherwise fill the closed shapes.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(strokes(symbolName_));
}

}  // namespace quendra

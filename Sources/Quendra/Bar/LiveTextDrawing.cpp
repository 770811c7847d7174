/*
 * Draws wrapped styled text with a coloured shape behind each tagged run, and returns where those
 * shapes lie. The text is laid out first, because a run's character range becomes rectangles only
 * through finished lines. Backings are painted before the lines, and both stop at the last line
 * that fits. Painting has y running down from the text's top left, while the returned rectangles
 * have y running up in the view.
 */
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace quendra {
namespace {

using namespace BarPainting;

struct PowerRange {
    int start, end;  // UTF-16 offsets in the laid-out text
    std::string powerRun;
};

// Counts offsets in QString units, not bytes, to match QTextLayout: "hello" and then a tagged
// comma between two U+202F give {5, 8}, though the tagged run takes 7 bytes in UTF-8.
std::vector<PowerRange> powerRanges(const StyledText& text) {
    std::vector<PowerRange> ranges;
    int at = 0;
    for (const auto& run : text.runs) {
        int length = static_cast<int>(qString(run.text).size());
        if (run.style.powerRun) ranges.push_back({at, at + length, *run.style.powerRun});
        at += length;
    }
    return ranges;
}

// The line pieces of [start, end) on the lines that fit, top-down from the text's top left.
std::vector<QRectF> enclosingRects(const QTextLayout& layout, int fittingLines, int start, int end) {
    std::vector<QRectF> rects;
    for (int i = 0; i < fittingLines; ++i) {
        QTextLine line = layout.lineAt(i);
        int from = std::max(start, line.textStart()), to = std::min(end, line.textStart() + line.textLength());
        if (from >= to) continue;
        double left = line.cursorToX(from), right = line.cursorToX(to);
        // In right-to-left text the later position lies further left, so the edges are put in
        // order here.
        rects.emplace_back(std::min(left, right), line.y(), std::abs(right - left), line.height());
    }
    return rects;
}

void drawBacking(QPainter& painter, const QRectF& rect, const std::string& powerRun) {
    const BarColor blue = BarColors::backingBlue;
    if (powerRun == "pill") {
        QRectF capsule = rect.adjusted(0, 2, 0, -2);
        double radius = capsule.height() / 2;
        painter.setPen(QPen(qColor(blue.withAlpha(0.55)), 1));
        painter.setBrush(qColor(blue.withAlpha(0.24)));
        painter.drawRoundedRect(capsule, radius, radius);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(blue.withAlpha(0.22)));
    painter.drawRoundedRect(rect.adjusted(0, 0.5, 0, -0.5), 5, 5);
}

}  // namespace

std::vector<RunBacking> OverlayView::drawRuns(QPainter* painter, const StyledText& text, const appkit::Rect& rect) const {
    if (!canDraw(painter)) return {};
    QTextLayout layout(QString(), QFont(), painter->device());
    const int fittingLines = layOutWrapped(layout, text, painter->device(), rect.size.width, rect.size.height, false);
    // With no fitting line there is no last line to ask, so the end is 0.
    const int drawnEnd = fittingLines ? layout.lineAt(fittingLines - 1).textStart() +
                                            layout.lineAt(fittingLines - 1).textLength()
                                      : 0;

    painter->save();
    // The painter's space runs top-down over the whole view; the text's runs down from the
    // rectangle's top-left corner.
    const double rectTop = size.height - rect.maxY();
    painter->translate(rect.minX(), rectTop);
    painter->setRenderHint(QPainter::Antialiasing);
    std::vector<RunBacking> backings;
    for (const auto& range : powerRanges(text)) {
        // A range that only ends past the drawn text still gets its fitting pieces.
        if (range.start >= drawnEnd) continue;
        for (const QRectF& piece : enclosingRects(layout, fittingLines, range.start, range.end)) {
            drawBacking(*painter, piece, range.powerRun);
            // Flips y back: with maxY 70, a piece from 0 to 16 down spans 54 to 70 up.
            backings.push_back({{{rect.minX() + piece.x(), rect.maxY() - piece.bottom()}, {piece.width(), piece.height()}},
                                range.powerRun});
        }
    }
    for (int i = 0; i < fittingLines; ++i) layout.lineAt(i).draw(painter, QPointF(0, 0));
    painter->restore();
    return backings;
}

}  // namespace quendra

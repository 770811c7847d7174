/*
 * Converts the bar's colours, fonts, pictures and styled text to Qt's types, and measures and
 * draws that text through QTextLayout. Both the one-line and the wrapped layout start with setUp,
 * and measuring and drawing share these layouts, so a measured size holds for drawing when the
 * device has the same resolution. Nothing is cached: each call builds its layout afresh.
 */
#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace quendra::BarPainting {
namespace {

QFont::Weight qWeight(BarFont::Weight weight) {
    switch (weight) {
        case BarFont::Weight::regular: return QFont::Normal;
        case BarFont::Weight::semibold: return QFont::DemiBold;
        case BarFont::Weight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

// One unbroken line of the text, laid out.
void layOutOneLine(QTextLayout& layout, const StyledText& text, const QPaintDevice* device) {
    setUp(layout, text, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Far wider than real text, so callers read the used width from naturalTextWidth rather than
    // from the line's own width.
    if (line.isValid()) line.setLineWidth(std::numeric_limits<float>::max() / 4);
    layout.endLayout();
}

}  // namespace

int layOutWrapped(QTextLayout& layout, const StyledText& text, const QPaintDevice* device, double width, double height,
                  bool breakLongWords) {
    setUp(layout, text, device);
    QTextOption option;
    option.setWrapMode(breakLongWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    int fitting = 0;
    double top = 0;
    layout.beginLayout();
    // createLine works only between beginLayout and endLayout, and gives an invalid line once the
    // text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, top));
        top += line.height();
        // The 0.01 absorbs rounding in the sum. Three lines of 15 in a height of 40 end at 15, 30
        // and 45, so two fit. The bottom edge only moves down, so the fitting lines are the first
        // ones, and callers draw indexes below this count.
        if (top <= height + 0.01) ++fitting;
    }
    layout.endLayout();
    return fitting;
}

QColor qColor(const BarColor& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

QFont qFont(const BarFont& font, const QPaintDevice* device) {
    QFont made(BarFont::family);
    made.setStyleHint(QFont::SansSerif);
    // Without a device, or with one that reports no resolution, a point counts as one pixel.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    // Cancels Qt's own scaling by resolution: 12 at 96 dpi becomes 9 points, which Qt renders as
    // 12 pixels.
    made.setPointSizeF(font.pointSize * 72.0 / dpi);
    made.setWeight(qWeight(font.weight));
    return device ? QFont(made, device) : made;
}

std::shared_ptr<const QImage> qImage(const appkit::Image& image) {
    // Negative sides count as 0, and the factors are widened before multiplying so that the
    // product is not computed in int. A 2 by 3 picture needs 24 bytes.
    const size_t bytes = static_cast<size_t>(std::max(image.width, 0)) * static_cast<size_t>(std::max(image.height, 0)) * 4;
    if (bytes == 0 || image.rgba.size() != bytes) return nullptr;
    // A QImage made over a buffer does not own it; the copy lets the result outlive the picture
    // passed in.
    return std::make_shared<const QImage>(
        QImage(image.rgba.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy());
}

// The length is passed along, so a NUL inside the text does not end it.
QString qString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool canDraw(const QPainter* painter) { return painter && painter->isActive(); }

void setUp(QTextLayout& layout, const StyledText& text, const QPaintDevice* device) {
    QString all;
    QList<QTextLayout::FormatRange> formats;
    QFont base;
    for (const auto& run : text.runs) {
        QString piece = qString(run.text);
        QTextLayout::FormatRange range;
        // Ranges count QString's UTF-16 units, not the bytes of the run: "é" is two bytes but one
        // unit. Hence the piece is converted first and measured after.
        range.start = static_cast<int>(all.size());
        range.length = static_cast<int>(piece.size());
        QFont font = qFont(run.style.font, device);
        range.format.setFont(font);
        range.format.setForeground(qColor(run.style.color));
        if (run.style.baselineOffset != 0) {
            // Qt takes the offset as a percentage of the font's height, so 3 on a height of 15
            // becomes 20. A height of 0 would divide by zero and is skipped.
            double height = QFontMetricsF(font, device).height();
            if (height > 0) range.format.setBaselineOffset(run.style.baselineOffset / height * 100);
        }
        // The first run's font becomes the layout's own, which applies where no format does.
        if (formats.isEmpty()) base = font;
        formats.append(range);
        all += piece;
    }
    all.replace(QChar('\n'), QChar::LineSeparator);  // a line break breaks the line; offsets stay
    layout.setText(all);
    layout.setFont(base);
    layout.setFormats(formats);
}

double lineWidth(const QPainter* painter, const StyledText& text) {
    QTextLayout layout(QString(), QFont(), painter ? painter->device() : nullptr);
    layOutOneLine(layout, text, painter ? painter->device() : nullptr);
    return layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
}

double lineHeight(const QPainter* painter, const StyledText& text) {
    QTextLayout layout(QString(), QFont(), painter ? painter->device() : nullptr);
    layOutOneLine(layout, text, painter ? painter->device() : nullptr);
    return layout.lineCount() ? layout.lineAt(0).height() : 0;
}

// The painter must exist and be active: its device is read at once, without a check here.
void drawLine(QPainter* painter, const StyledText& text, double x, double top) {
    QTextLayout layout(QString(), QFont(), painter->device());
    layOutOneLine(layout, text, painter->device());
    if (layout.lineCount()) layout.lineAt(0).draw(painter, QPointF(x, top));
}

}  // namespace quendra::BarPainting

namespace quendra::BarPainting {

double wrappedHeight(const QPaintDevice* device, const StyledText& text, double width, double limit) {
    QTextLayout layout(QString(), QFont(), device);
    int fitting = layOutWrapped(layout, text, device, width, limit, true);
    double height = 0;
    // Adds up whole lines only: with lines of 15 and a limit of 40 the result is 30.
    for (int i = 0; i < fitting; ++i) height += layout.lineAt(i).height();
    return height;
}

void drawWrapped(QPainter* painter, const StyledText& text, double x, double top, double width, double height) {
    if (!canDraw(painter)) return;
    QTextLayout layout(QString(), QFont(), painter->device());
    int fitting = layOutWrapped(layout, text, painter->device(), width, height, true);
    // Each line already holds its vertical position within the layout, so all are drawn from the
    // same origin.
    for (int i = 0; i < fitting; ++i) layout.lineAt(i).draw(painter, QPointF(x, top));
}

void drawTruncated(QPainter* painter, const StyledText& text, double x, double top, double width) {
    // The test for no runs also guards the front() calls below.
    if (!canDraw(painter) || width <= 0 || text.runs.empty()) return;
    // Text that fits keeps the style of each run; only the shortened text falls back to a single
    // style.
    if (lineWidth(painter, text) <= width) return drawLine(painter, text, x, top);
    // Cut whole characters from the end until the text and its ellipsis fit.
    QString all = qString(text.plainText());
    QFontMetricsF metrics(qFont(text.runs.front().style.font, painter->device()), painter->device());
    QString cut = metrics.elidedText(all, Qt::ElideRight, width);
    // The cut was measured in the first run's font, so the result is drawn in that run's style
    // throughout.
    StyledText shortened{{{cut.toStdString(), text.runs.front().style}}};
    drawLine(painter, shortened, x, top);
}

}  // namespace quendra::BarPainting

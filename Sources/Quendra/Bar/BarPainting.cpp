#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <QTextLayout>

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
    if (line.isValid()) line.setLineWidth(std::numeric_limits<float>::max() / 4);
    layout.endLayout();
}

}  // namespace

QColor qColor(const BarColor& color) { return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha); }

QFont qFont(const BarFont& font, const QPaintDevice* device) {
    QFont made(BarFont::family);
    made.setStyleHint(QFont::SansSerif);
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    made.setPointSizeF(font.pointSize * 72.0 / dpi);
    made.setWeight(qWeight(font.weight));
    return device ? QFont(made, device) : made;
}

QString qString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool canDraw(const QPainter* painter) { return painter && painter->isActive(); }

void setUp(QTextLayout& layout, const StyledText& text, const QPaintDevice* device) {
    QString all;
    QList<QTextLayout::FormatRange> formats;
    QFont base;
    for (const auto& run : text.runs) {
        QString piece = qString(run.text);
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(all.size());
        range.length = static_cast<int>(piece.size());
        QFont font = qFont(run.style.font, device);
        range.format.setFont(font);
        range.format.setForeground(qColor(run.style.color));
        if (run.style.baselineOffset != 0) {
            double height = QFontMetricsF(font, device).height();
            if (height > 0) range.format.setBaselineOffset(run.style.baselineOffset / height * 100);
        }
        if (formats.isEmpty()) base = font;
        formats.append(range);
        all += piece;
    }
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

void drawLine(QPainter* painter, const StyledText& text, double x, double top) {
    QTextLayout layout(QString(), QFont(), painter->device());
    layOutOneLine(layout, text, painter->device());
    if (layout.lineCount()) layout.lineAt(0).draw(painter, QPointF(x, top));
}

}  // namespace quendra::BarPainting

#include "Platform/Qt/QtImages.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPainter>
#include <QPixmap>

#include "Platform/AppKit/SymbolNames.hpp"

#include <algorithm>

namespace qtdesktop {
namespace {

QPixmap drawBadge(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2b, 0x6c, 0xb0));
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.setBrush(Qt::white);
    const double unit = side / 16.0;
    painter.drawRoundedRect(QRectF(6 * unit, 3 * unit, 4 * unit, 7 * unit), 2 * unit, 2 * unit);
    painter.setPen(QPen(Qt::white, unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(4.5 * unit, 5 * unit, 7 * unit, 7 * unit), 180 * 16, 180 * 16);
    painter.drawLine(QPointF(8 * unit, 12 * unit), QPointF(8 * unit, 13.5 * unit));
    return pixmap;
}

// The desktop has no template images: the tray draws ours in one colour, by their alpha.
QImage tinted(const QImage& pixels, const QColor& colour) {
    QImage result = pixels.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < result.height(); ++y) {
        uchar* row = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            uchar* pixel = row + x * 4;
            pixel[0] = static_cast<uchar>(colour.red());
            pixel[1] = static_cast<uchar>(colour.green());
            pixel[2] = static_cast<uchar>(colour.blue());
            pixel[3] = static_cast<uchar>(pixel[3] * colour.alpha() / 255);
        }
    }
    return result;
}

// Found but not drawable (an SVG without Qt's SVG plugin) counts as missing.
std::optional<QIcon> drawableThemeIcon(const QString& name) {
    QIcon themed = QIcon::fromTheme(name);
    if (themed.isNull() || themed.pixmap(22, 22).isNull()) return std::nullopt;
    return themed;
}

// Our own outline as an SVG image of `side` pixels, through Qt's SVG image plugin.
QPixmap drawOutline(std::string_view outline, const QColor& colour, int side) {
    const QString svg = QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 16 16\">"
                                "<path fill=\"%2\" fill-opacity=\"%3\" fill-rule=\"evenodd\" d=\"%4\"/></svg>")
                            .arg(side)
                            .arg(colour.name(QColor::HexRgb))
                            .arg(colour.alphaF())
                            .arg(QString::fromUtf8(outline.data(), qsizetype(outline.size())));
    QPixmap pixmap;
    pixmap.loadFromData(svg.toUtf8(), "SVG");
    return pixmap;
}

}  // namespace

QIcon symbolIcon(std::string_view symbolName, const QColor& colour) {
    const auto symbol = appkit::symbolIcon(symbolName);
    if (!symbol) return {};
    if (auto themed = drawableThemeIcon(QString::fromUtf8(symbol->themeName.data(), qsizetype(symbol->themeName.size()))))
        return *themed;
    QIcon icon;
    for (int side : {12, 14, 16, 22, 30, 32, 48})
        if (QPixmap drawn = drawOutline(symbol->outline, colour, side); !drawn.isNull()) icon.addPixmap(drawn);
    return icon;
}

QIcon applicationIcon() {
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(drawBadge(side));
    return icon;
}

std::optional<appkit::Image> imageOf(const QIcon& icon, int pixels) {
    if (icon.isNull() || pixels <= 0) return std::nullopt;
    const QImage drawn = icon.pixmap(pixels, pixels).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (drawn.isNull()) return std::nullopt;
    appkit::Image image;
    image.width = drawn.width();
    image.height = drawn.height();
    image.rgba.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    for (int row = 0; row < drawn.height(); ++row) {
        const uchar* line = drawn.constScanLine(row);
        image.rgba.insert(image.rgba.end(), line, line + image.width * 4);
    }
    return image;
}

QIcon iconFor(const appkit::Image& image) { return iconFor(image, QGuiApplication::palette().color(QPalette::WindowText)); }

QIcon iconFor(const appkit::Image& image, const QColor& templateColour) {
    // The theme's picture of that name first: a named icon is what the desktop can restyle.
    if (!image.name.empty())
        if (auto themed = drawableThemeIcon(QString::fromStdString(image.name))) return *themed;
    if (image.width > 0 && image.height > 0 && image.width <= 4096 && image.height <= 4096 &&
        image.rgba.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        QImage pixels =
            QImage(image.rgba.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
        if (image.isTemplate) pixels = tinted(pixels, templateColour);
        return QIcon(QPixmap::fromImage(pixels));
    }
    return applicationIcon();
}

}  // namespace qtdesktop

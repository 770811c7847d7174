#include "Platform/Qt/QtImages.hpp"

#include <QFont>
#include <QGuiApplication>
#include <QIconEngine>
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

// The lightness of a colour as people see it, 0 to 1.
double lightness(const QColor& colour) {
    return (0.2126 * colour.redF() + 0.7152 * colour.greenF() + 0.0722 * colour.blueF()) * colour.alphaF() +
           (1 - colour.alphaF());
}

// The average colour of an image's opaque pixels (black for one without any).
QColor strokeColour(const QImage& image) {
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.redF() * pixel.alphaF();
            green += pixel.greenF() * pixel.alphaF();
            blue += pixel.blueF() * pixel.alphaF();
            weight += pixel.alphaF();
        }
    if (weight <= 0) return Qt::black;
    return QColor::fromRgbF(float(red / weight), float(green / weight), float(blue / weight));
}

// Draws another icon with an outline of the opposite lightness, keeping the other's theme name.
class OutlinedIconEngine final : public QIconEngine {
public:
    OutlinedIconEngine(QIcon source, QString themeName) : source_(std::move(source)), themeName_(std::move(themeName)) {}
    QIconEngine* clone() const override { return new OutlinedIconEngine(source_, themeName_); }
    QString key() const override { return "QuendraOutlined"; }
    QString iconName() override { return themeName_; }
    bool isNull() override { return source_.isNull(); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const QImage drawn = source_.pixmap(size, mode, state).toImage().convertToFormat(QImage::Format_ARGB32);
        if (drawn.isNull()) return {};
        const QColor outline = lightness(strokeColour(drawn)) < 0.5 ? QColor(255, 255, 255, 235) : QColor(20, 20, 20, 235);
        return QPixmap::fromImage(outlined(drawn, outline, std::max(1, std::min(size.width(), size.height()) / 16)));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    QIcon source_;
    QString themeName_;
};

}  // namespace

QImage outlined(const QImage& pixels, const QColor& outline, int radius) {
    const QImage source = pixels.convertToFormat(QImage::Format_ARGB32);
    QImage ring(source.size(), QImage::Format_ARGB32);
    ring.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            int cover = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height()) continue;
                    cover = std::max(cover, qAlpha(source.pixel(sx, sy)));
                }
            if (cover > 0) {
                QColor colour = outline;
                colour.setAlphaF(float(outline.alphaF() * cover / 255.0));
                ring.setPixelColor(x, y, colour);
            }
        }
    QPainter painter(&ring);
    painter.drawImage(0, 0, source);
    painter.end();
    return ring;
}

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

QIcon trayIconFor(const appkit::Image& image) {
    QIcon source = iconFor(image);
    QString themeName = source.name();
    return QIcon(new OutlinedIconEngine(std::move(source), std::move(themeName)));
}

}  // namespace qtdesktop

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

// The badges' blue, which stands out from a white panel (5.4:1) and from a black one (3.9:1).
const QColor kBadgeBlue(0x2b, 0x6c, 0xb0);

QPixmap drawBadge(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeBlue);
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

// A glyph in one colour, whatever colour the panel is: white, by the glyph's alpha, on a rounded
// badge of blue filling the icon's square. Nothing is drawn outside the badge.
QPixmap onBadge(const QImage& glyph, const QSize& size) {
    QImage badge(size, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeBlue);
    const double side = std::min(size.width(), size.height());
    const QRectF square((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    painter.drawRoundedRect(square, side / 5, side / 5);
    // The glyph within the badge's margin, keeping its proportions.
    const QSizeF inner = QSizeF(glyph.size()).scaled(square.size() * 0.8, Qt::KeepAspectRatio);
    const QRectF place(square.center() - QPointF(inner.width() / 2, inner.height() / 2), inner);
    painter.drawImage(place, tinted(glyph, Qt::white));
    painter.end();
    return QPixmap::fromImage(badge);
}

// The tray's picture of an icon, keeping the other's theme name: a template's glyph on the badge;
// a picture in its own colours as it is drawn.
class TrayIconEngine final : public QIconEngine {
public:
    TrayIconEngine(QIcon source, QString themeName, bool isTemplate)
        : source_(std::move(source)), themeName_(std::move(themeName)), template_(isTemplate) {}
    QIconEngine* clone() const override { return new TrayIconEngine(source_, themeName_, template_); }
    QString key() const override { return "QuendraTray"; }
    QString iconName() override { return themeName_; }
    bool isNull() override { return source_.isNull(); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (!template_) return source_.pixmap(size, mode, state);
        const QImage glyph = source_.pixmap(size, mode, state).toImage();
        if (glyph.isNull()) return {};
        return onBadge(glyph, size);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    QIcon source_;
    QString themeName_;
    bool template_;
};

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

QIcon trayIconFor(const appkit::Image& image) {
    QIcon source = iconFor(image);
    QString themeName = source.name();
    return QIcon(new TrayIconEngine(std::move(source), std::move(themeName), image.isTemplate));
}

}  // namespace qtdesktop

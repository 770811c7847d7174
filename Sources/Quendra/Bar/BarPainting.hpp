#pragma once
// Between the bar's drawing values and Qt's painter, for the bar's drawing files only. Qt's
// types are only named here; the files that call these include the Qt headers themselves.
#include "Platform/AppKit/Image.hpp"
#include "Sources/Quendra/Bar/StyledText.hpp"

#include <memory>

class QColor;
class QFont;
class QImage;
class QPaintDevice;
class QPainter;
class QString;
class QTextLayout;

namespace quendra::BarPainting {

QColor qColor(const BarColor& color);
// The picture's pixels as an image; none when it has no pixels or they do not fill its size.
std::shared_ptr<const QImage> qImage(const appkit::Image& image);
// The bar's family at `font.pointSize` device-independent pixels on `device`.
QFont qFont(const BarFont& font, const QPaintDevice* device);
QString qString(const std::string& text);
// A painter that is drawing, or nothing: the bar's "no graphics context".
bool canDraw(const QPainter* painter);

// The text laid out on one line for measuring and drawing, in `painter`'s device's metrics.
double lineWidth(const QPainter* painter, const StyledText& text);
double lineHeight(const QPainter* painter, const StyledText& text);
// Draws the text on one line with its top-left corner at (x, top) in the painter's space.
void drawLine(QPainter* painter, const StyledText& text, double x, double top);
// The text wrapped at `width`: the height of all its lines (at most `limit`), and drawing them
// top-down from (x, top), only the lines that fit in `height`.
double wrappedHeight(const QPaintDevice* device, const StyledText& text, double width, double limit = 10000);
void drawWrapped(QPainter* painter, const StyledText& text, double x, double top, double width, double height);
// One line cut with "…" at its end when wider than `width`, drawn from (x, top).
void drawTruncated(QPainter* painter, const StyledText& text, double x, double top, double width);
// Lays the text out wrapped at `width` (at word boundaries; within a word too when
// `breakLongWords`), its lines stacked from 0 down; gives how many whole lines fit in `height`.
int layOutWrapped(QTextLayout& layout, const StyledText& text, const QPaintDevice* device, double width, double height,
                  bool breakLongWords);
// Fills `layout`'s text and formats with the runs of `text` on `device` (the layout's own).
void setUp(QTextLayout& layout, const StyledText& text, const QPaintDevice* device);

}  // namespace quendra::BarPainting

/*
 * Draws a line chart of speaking speed against a level typing speed, under a title. The widget
 * keeps the model and lays out a label above a drawing area, whose paint event hands its painter
 * and size to the shared draw routine. Painting goes from back to front: grid, dashed typing line,
 * speaking line, then the dots with their labels, so later parts cover earlier ones.
 */
#include "Sources/Quendra/Speed/SpeedChart.hpp"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quendra {
namespace {

const QColor kSpeaking(10, 92, 194);
const QColor kTyping(154, 42, 28);

QFont chartFont(const QWidget* widget, bool bold) {
    QFont font = widget ? widget->font() : QFont();
    font.setPointSizeF(11);
    font.setBold(bold);
    return font;
}

// The drawing area: full width, 170 points high.
class ChartArea final : public QWidget {
public:
    ChartArea(const SpeedChartModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedHeight(170);
        setAccessibleName(QString::fromStdString(model.accessibleName()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(chartFont(this, false));
        SpeedChart::draw(painter, model_, size());
    }

private:
    // Refers to the model held by the parent chart, so it must never be bound to a temporary.
    const SpeedChartModel& model_;
};

// The alignment says which edge or centre of the text sits on the anchor: with right and bottom,
// the text ends at x and stands above y. Without flags the anchor is the top left corner.
void drawText(QPainter& painter, const QString& text, QPointF anchor, Qt::Alignment alignment) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text), height = metrics.height();
    double x = anchor.x(), y = anchor.y();
    if (alignment & Qt::AlignRight) x -= width;
    else if (alignment & Qt::AlignHCenter) x -= width / 2;
    if (alignment & Qt::AlignBottom) y -= height;
    else if (alignment & Qt::AlignVCenter) y -= height / 2;
    // The spare unit of width leaves room for rounding, as the box is otherwise exactly as wide as
    // the measured text.
    painter.drawText(QRectF(x, y, width + 1, height), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace

SpeedChart::SpeedChart(SpeedChartModel model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setObjectName("speedChart");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = new QLabel(QString::fromStdString(model_.title()), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(12.5);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title);
    // Passes the member, not the parameter, which has been moved from and ends with the
    // constructor.
    column->addWidget(new ChartArea(model_, this));
}

void SpeedChart::draw(QPainter& painter, const SpeedChartModel& model, QSizeF size) {
    const double width = size.width(), height = size.height();
    const QPalette palette;
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    QColor tertiary = secondary;
    tertiary.setAlphaF(0.5);
    QColor separator = secondary;
    separator.setAlphaF(0.25);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont regular = painter.font();
    QFont bold = regular;
    bold.setBold(true);

    for (const auto& line : model.grid(height)) {
        // The zero line is drawn at twice the opacity of the other grid lines, 0.5 against 0.25,
        // to stand out as the base.
        painter.setPen(QPen(line.value == 0 ? tertiary : separator, 1));
        painter.drawLine(QPointF(36, line.y), QPointF(width - 8, line.y));
        painter.setPen(secondary);
        drawText(painter, QString::number(line.value), {30, line.y}, Qt::AlignRight | Qt::AlignVCenter);
    }

    const double typingY = model.yOf(double(model.typing), height);
    QPen dashed(kTyping, 1.5);
    // Qt measures dashes in pen widths, so dividing by the 1.5 width gives dashes of 5 and gaps of
    // 4 units.
    dashed.setDashPattern({5 / 1.5, 4 / 1.5});
    painter.setPen(dashed);
    painter.drawLine(QPointF(36, typingY), QPointF(width - 8, typingY));
    painter.setPen(kTyping);
    drawText(painter, QString::fromStdString(model.typingLabel()), {width - 12, typingY - 4},
             Qt::AlignRight | Qt::AlignBottom);

    const auto points = model.points(width, height);
    // Without points the grid and the typing line still show, and the painter's font has not been
    // changed yet.
    if (points.empty()) return;
    QPainterPath line;
    line.moveTo(points.front().x, points.front().y);
    // A single point leaves a path with no segment, so only its dot below is visible.
    for (size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].x, points[i].y);
    painter.setPen(QPen(kSpeaking, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath also fills with the current brush, which would shade the area enclosed by the line.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    for (const auto& point : points) {
        const double radius = point.last ? 4.5 : 3.5;
        // Pen and brush are set again for each dot, because the labels of the point before leave a
        // pen that would outline it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(kSpeaking);
        painter.drawEllipse(QPointF(point.x, point.y), radius, radius);
        if (point.weekLabel) {
            painter.setFont(regular);
            painter.setPen(secondary);
            drawText(painter, QString::fromStdString(*point.weekLabel), {point.x, height - 2},
                     Qt::AlignHCenter | Qt::AlignBottom);
        }
        if (point.showsValue) {
            painter.setFont(point.last ? bold : regular);
            painter.setPen(kSpeaking);
            // The value ends 8 units above the centre, which clears even the last dot, of radius
            // 4.5, by 3.5.
            drawText(painter, QString::number(point.value), {point.x, point.y - 8}, Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
    // The last point may have left the bold font set, so the caller's font is put back.
    painter.setFont(regular);
}

}  // namespace quendra

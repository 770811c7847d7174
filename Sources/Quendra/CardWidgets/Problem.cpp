/*
 * Builds a tinted message box: a symbol on the left, and a column with the title, the text and an
 * optional button on the right. The constructor fixes the symbol's picture and the labels once,
 * while the panel behind them is painted by hand and asks for the tone's colour again at every
 * repaint.
 */
#include "Sources/Quendra/CardWidgets/Problem.hpp"

#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendra {
namespace {

QColor toneColor(const QWidget& widget, Problem::Tone tone) {
    return tone == Problem::Tone::bad ? OnboardingColors::badColor(widget) : OnboardingColors::warnColor(widget);
}

QLabel* wrapping(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

Problem::Problem(const std::string& title, const std::string& text, Tone tone, QAbstractButton* action, QWidget* parent)
    : QFrame(parent), title_(title), text_(text), tone_(tone), action_(action) {
    setObjectName("problem");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    auto* symbol = new QLabel(this);
    // The picture is a square as high as one line of the label's font, so it grows with the font.
    const int side = QFontMetrics(symbol->font()).height();
    symbol->setPixmap(qtdesktop::symbolIcon(tone == Tone::bad ? "xmark.circle.fill" : "exclamationmark.triangle.fill",
                                            toneColor(*this, tone))
                          .pixmap(side, side));
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* heading = wrapping(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    texts->addWidget(wrapping(text, this));
    if (action_) {
        // From here the box owns the button and deletes it with its other children, so the caller
        // must not delete it too.
        action_->setParent(this);
        texts->addWidget(action_, 0, Qt::AlignLeft);
    }
    layout->addLayout(texts, 1);
}

void Problem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = toneColor(*this, tone_);
    QColor edge = fill;
    // Alpha runs to 255: 26 gives a fill of about 10 percent, 90 an edge of about 35 percent.
    fill.setAlpha(26);
    edge.setAlpha(90);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the edge inside
    // the widget: 100 x 40 is outlined as 99 x 39.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

}  // namespace quendra

/*
 * Puts a symbol label beside a wrapping text label and lets the symbol's name choose the mode: a
 * named symbol is drawn as a picture, an empty name shows text frames that a timer advances. The
 * constructor creates both labels before `applyShade`, which colours them and then draws the
 * symbol. The subclasses supply the name and the colour function.
 */
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"

#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>

namespace quendra {
namespace {

// The turning indicator's frames: a quarter circle going round.
const char* const turningFrames[] = {"\u25d0", "\u25d3", "\u25d1", "\u25d2"};

void setColor(QLabel* label, const QColor& color) {
    label->setStyleSheet("color: " + OnboardingColors::styleColor(color) + ";");
}

}  // namespace

SymbolLine::SymbolLine(const std::string& text, std::string symbolName, Shade shade, QWidget* parent)
    : QWidget(parent), symbolName_(std::move(symbolName)), shade_(shade) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    symbol_ = new QLabel(this);
    symbol_->setAccessibleName(QString::fromStdString(symbolName_));
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    text_ = new QLabel(QString::fromStdString(text), this);
    // Without this QLabel guesses the format, and a text that looks like HTML would be shown as
    // markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text_, 1);
    if (symbolName_.empty()) {
        symbol_->setText(QString::fromUtf8(turningFrames[0]));
        // Four frames of 150 ms make one turn in 0.6 seconds. Qt ends the timer with the widget,
        // so its id isn't kept.
        startTimer(150);
    }
    applyShade();
}

void SymbolLine::drawSymbol() {
    // A QLabel shows either text or a picture, so drawing here would wipe out the turning frame.
    if (symbolName_.empty()) return;
    const QColor colour = shade_ ? shade_(*this) : palette().color(QPalette::WindowText);
    const int side = QFontMetrics(symbol_->font()).height();
    symbol_->setPixmap(qtdesktop::symbolIcon(symbolName_, colour).pixmap(side, side));
}

std::string SymbolLine::text() const { return text_->text().toStdString(); }
void SymbolLine::setText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

void SymbolLine::timerEvent(QTimerEvent*) {
    // Runs 0, 1, 2, 3 and back to 0, so the index stays inside the four frames.
    turn_ = (turn_ + 1) % 4;
    symbol_->setText(QString::fromUtf8(turningFrames[turn_]));
}

void SymbolLine::applyShade() {
    if (shade_) {
        setColor(symbol_, shade_(*this));
        setColor(text_, shade_(*this));
    }
    drawSymbol();
}

Done::Done(const std::string& text, QWidget* parent)
    : SymbolLine(text, "checkmark.circle.fill", OnboardingColors::green, parent) {
    QFont headline = font();
    headline.setBold(true);
    textLabel()->setFont(headline);
    symbolLabel()->setFont(headline);
    // The base constructor sized the picture by the earlier font, so it is drawn again once the
    // symbol label has the bold one.
    drawSymbol();
}

Warning::Warning(const std::string& text, QWidget* parent)
    : SymbolLine(text, "exclamationmark.triangle.fill", OnboardingColors::warnColor, parent) {}

Working::Working(const std::string& text, QWidget* parent) : SymbolLine(text, {}, nullptr, parent) {}

}  // namespace quendra

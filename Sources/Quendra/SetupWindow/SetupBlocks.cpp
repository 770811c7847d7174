/*
 * Builds the small widgets that the setup pages are put together from. Each constructor or make
 * function lays out its children once from the values handed in, and none offers a way to change
 * them, so a new state is shown by building a new widget. Colours come from the palette and
 * OnboardingColors and are fixed while building, as style sheet text or a stored fill; the step
 * capsules alone look theirs up on each paint. Ownership is Qt's: a child made without a parent
 * gets one when it is added to a layout that is already installed on its widget.
 */
#include "Sources/Quendra/SetupWindow/SetupBlocks.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {
namespace {

// The accent is the palette's highlight, read from the given widget, so a palette set on it or
// inherited by it counts.
QColor accent(const QWidget& widget) { return widget.palette().color(QPalette::Highlight); }

// The alpha, from 0 to 1, replaces the one the colour had and is not multiplied with it: a colour
// at 0.5 faded with 0.25 ends at 0.25. The colour is passed by value, so the caller's stays as it
// was.
QColor faded(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// A symbol the pages name (the icon table's: "mic.fill", "bolt.fill", ...) as a picture.
QPixmap symbolPixmap(const std::string& symbol, const QColor& colour, int side) {
    return qtdesktop::symbolIcon(symbol, colour).pixmap(side, side);
}

class Segments final : public QWidget {
public:
    // A negative count becomes 0, so that neither the width below nor the paint loop has to deal
    // with it.
    Segments(int index, int count) : index_(index), count_(std::max(count, 0)) {
        // Capsules of 30 with gaps of 4 between them: three make 3 * 30 + 2 * 4 = 98. Zero is
        // handled apart, as the formula would give -4.
        setFixedSize(count_ == 0 ? 0 : count_ * 30 + (count_ - 1) * 4, 5);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < count_; ++i) {
            // The index counts from 0. With index 1 of 3, capsule 0 is passed, 1 is current and 2
            // is to come. An index at or beyond the count paints them all as passed.
            QColor fill = i < index_    ? faded(accent(*this), 0.45)
                          : i == index_ ? accent(*this)
                                        : faded(OnboardingColors::secondaryLabel(*this), 0.25);
            painter.setBrush(fill);
            // The stride of 34 is the width 30 plus the gap 4 and must agree with the fixed width
            // set in the constructor: the third capsule runs from 68 to 98. The radius 2.5 is half
            // the height, which makes the ends round.
            painter.drawRoundedRect(QRectF(i * 34, 0, 30, 5), 2.5, 2.5);
        }
    }

private:
    int index_, count_;
};

// A label that paints a rounded square and then lets QLabel draw the centred symbol on top of it.
class Tile final : public QLabel {
public:
    Tile(const QPixmap& symbol, QColor fill) : fill_(fill) {
        setFixedSize(40, 40);
        setAlignment(Qt::AlignCenter);
        setPixmap(symbol);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), 11, 11);
        // QLabel opens its own painter on this widget, and only one may be active on it at a time,
        // so this one has to end first.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
};

QLabel* wrapping(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setWordWrap(true);
    // Plain text shows characters such as < as they are; by default QLabel guesses and could take
    // the text for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

StepBar::StepBar(int index, int count, const std::string& label, QWidget* parent)
    : QWidget(parent), index_(index), count_(count), label_(label) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The widgets added here have no parent yet. The row already belongs to this widget, so adding
    // them makes them its children.
    row->addWidget(new Segments(index, count));
    auto* text = new QLabel(QString::fromStdString(label));
    text->setObjectName("stepLabel");
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() - 2);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    text->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*this)) + ";");
    row->addWidget(text);
    // The stretch takes the spare width, so the capsules and the label stay together at the
    // leading edge.
    row->addStretch();
}

// The symbol to show is settled in the initialiser list, before the tile is built from it, so the
// picture and `shownSymbol()` always agree. Being done changes both the symbol and the tile's
// fill.
Header::Header(const std::string& symbol, const std::string& title, bool done, QWidget* parent)
    : QWidget(parent), done_(done), shownSymbol_(done ? "checkmark" : symbol) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new Tile(symbolPixmap(shownSymbol_, Qt::white, 22), done ? OnboardingColors::green(*this) : accent(*this)));
    auto* text = new QLabel(QString::fromStdString(title));
    text->setObjectName("headerTitle");
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() + 6);
    font.setBold(true);
    text->setFont(font);
    // The title gets all the width left beside the fixed tile and wraps within it.
    row->addWidget(text, 1);
}

QWidget* makeProse(const std::string& text, QWidget* parent) {
    auto* label = wrapping(text, parent);
    label->setObjectName("prose");
    label->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*label)) + ";");
    return label;
}

// Numbers the steps from 1 in the order given. An empty list leaves only the title.
QWidget* makeNextSteps(const std::string& title, const std::vector<std::string>& steps, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("nextSteps");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QLabel(QString::fromStdString(title));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    int number = 0;
    for (const auto& step : steps) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* badge = new QLabel(QString::number(++number));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(20, 20);
        // Half of the badge's 20 is the radius 10, which turns the square into a circle.
        badge->setStyleSheet("background: " +
                             OnboardingColors::styleColor(faded(OnboardingColors::secondaryLabel(*box), 0.15)) +
                             "; border-radius: 10px; font-weight: bold;");
        // Aligned to the top, the number stays beside the first line of a step that wraps.
        row->addWidget(badge, 0, Qt::AlignTop);
        row->addWidget(wrapping(step, box), 1);
        column->addLayout(row);
    }
    return box;
}

// A picture only: the switch and the arrow are labels, and nothing is connected to them.
QWidget* makeSettingsRowSketch(QWidget* parent) {
    auto* row = new QFrame(parent);
    row->setObjectName("settingsRowSketch");
    row->setFixedWidth(360);
    // The rule names this frame by its object name because QLabel is a QFrame too: a bare QFrame
    // rule would also put the border and background around each label inside.
    row->setStyleSheet("QFrame#settingsRowSketch { background: " +
                       OnboardingColors::styleColor(faded(OnboardingColors::secondaryLabel(*row), 0.08)) +
                       "; border: 1px solid " +
                       OnboardingColors::styleColor(faded(OnboardingColors::secondaryLabel(*row), 0.2)) +
                       "; border-radius: 10px; }");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    auto* icon = new QLabel;
    // The application's window icon stands in when the icon theme has none of this name.
    icon->setPixmap(QIcon::fromTheme("app.quendra.Quendra", QApplication::windowIcon()).pixmap(26, 26));
    icon->setFixedSize(26, 26);
    layout->addWidget(icon);
    layout->addWidget(new QLabel("Quendra"));
    layout->addStretch();
    auto* toggle = new QLabel("  ●");
    toggle->setFixedSize(38, 22);
    // The alignment is set through the style sheet as a Qt property; it pushes the dot to the
    // right, the "on" side. The radius 11 is half the height 22.
    toggle->setStyleSheet("background: " + OnboardingColors::styleColor(accent(*row)) +
                          "; color: white; border-radius: 11px; qproperty-alignment: 'AlignVCenter | AlignRight';");
    layout->addWidget(toggle);
    auto* arrow = new QLabel("← Switch on");
    QFont font = arrow->font();
    font.setBold(true);
    arrow->setFont(font);
    arrow->setStyleSheet("color: " + OnboardingColors::styleColor(accent(*row)) + ";");
    layout->addWidget(arrow);
    return row;
}

// Both halves follow `status.kind`: the words come from `SetupTexts::modelStatusText`, the mark is
// chosen here. While loading, the mark keeps the ordinary text colour.
QWidget* makeModelStatusLine(const ModelStatus& status, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName("modelStatusLine");
    line->setMaximumWidth(330);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const std::string text = SetupTexts::modelStatusText(status);
    QLabel* mark = new QLabel;
    switch (status.kind) {
    case ModelStatus::Kind::loading:
        mark->setText("◌");
        break;
    case ModelStatus::Kind::ready:
        mark->setText("✓");
        mark->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::green(*line)) + ";");
        break;
    case ModelStatus::Kind::failed:
        mark->setText("!");
        mark->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::orange(*line)) + ";");
        break;
    }
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(new Caption(text, line), 1);
    return line;
}

// The text is taken as markup without any escaping here, so callers must hand in escaped text.
// With no text interaction it can be neither selected nor clicked.
QLabel* makeStyledLabel(const std::string& html, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(html), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// A done task shows the check in place of its number, but `number()` still returns the number.
// Both values are fixed for the life of the row.
TaskRow::TaskRow(int number, bool done, const std::string& html, QWidget* parent)
    : Card(parent), number_(number), done_(done) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(10);
    auto* badge = new QLabel(done ? "✓" : QString::number(number), this);
    badge->setObjectName("taskBadge");
    badge->setFixedSize(20, 20);
    badge->setAlignment(Qt::AlignCenter);
    // The fill and the text colour change together: white on green once done, the normal window
    // text on a faint grey before.
    const QColor fill = done ? OnboardingColors::green(*this) : faded(OnboardingColors::secondaryLabel(*this), 0.18);
    badge->setStyleSheet("QLabel#taskBadge { border-radius: 10px; font-weight: bold; background: " +
                         OnboardingColors::styleColor(fill) + "; color: " +
                         (done ? QString("white") : OnboardingColors::styleColor(palette().color(QPalette::WindowText))) +
                         "; }");
    row->addWidget(badge);
    text_ = makeStyledLabel(html, this);
    row->addWidget(text_, 1);
}

// Gives back the markup that was set, tags included, such as "<b>Hold</b> …", not the words as the
// reader sees them.
std::string TaskRow::text() const { return text_->text().toStdString(); }

RecapRow::RecapRow(const std::string& symbol, const std::string& html, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto* tile = new QLabel(this);
    // The symbol is drawn in full accent on a tile of the same accent at 14 %, so the two stay
    // apart.
    tile->setPixmap(symbolPixmap(symbol, accent(*this), 16));
    tile->setObjectName("recapTile");
    tile->setFixedSize(28, 28);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet("QLabel#recapTile { border-radius: 8px; background: " +
                        OnboardingColors::styleColor(faded(accent(*this), 0.14)) +
                        "; color: " + OnboardingColors::styleColor(accent(*this)) + "; }");
    row->addWidget(tile);
    text_ = makeStyledLabel(html, this);
    row->addWidget(text_, 1);
}

std::string RecapRow::text() const { return text_->text().toStdString(); }

MiniMenu::MiniMenu(const std::string& wakePhrase, bool on, QWidget* parent) : QFrame(parent) {
    setObjectName("miniMenu");
    setStyleSheet("QFrame#miniMenu { border-radius: 6px; background: " +
                  OnboardingColors::styleColor(palette().color(QPalette::Window)) + "; border: 1px solid " +
                  OnboardingColors::styleColor(faded(OnboardingColors::secondaryLabel(*this), 0.35)) + "; }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(1);
    // Builds one menu line and returns its title label, which lets the constructor keep the wake
    // item's for `wakeItem()`. A lit line has the accent behind it and white text.
    auto item = [this, column](const QString& check, const QString& title, const QString& shortcut, bool lit) {
        auto* line = new QWidget(this);
        line->setObjectName(lit ? "miniMenuLit" : "miniMenuItem");
        // The object name keeps the accent background to the line itself, while the QLabel rule
        // reaches the labels inside, because a style sheet also applies to children.
        if (lit)
            line->setStyleSheet("QWidget#miniMenuLit { border-radius: 3px; background: " +
                                OnboardingColors::styleColor(accent(*this)) + "; } QLabel { color: white; }");
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(4, 1, 4, 1);
        auto* mark = new QLabel(check, line);
        // The mark has a fixed width even when it is only a space, so checked and unchecked titles
        // start at the same place.
        mark->setFixedWidth(10);
        row->addWidget(mark);
        auto* text = new QLabel(title, line);
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text);
        row->addStretch();
        if (!shortcut.isEmpty()) row->addWidget(new QLabel(shortcut, line));
        // This has to come after the mark, the title and the optional shortcut are made, since it
        // shrinks just the labels that exist by now.
        for (auto* label : line->findChildren<QLabel*>()) {
            QFont font = label->font();
            font.setPointSizeF(font.pointSizeF() - 2);
            label->setFont(font);
        }
        column->addWidget(line);
        return text;
    };
    // This item is always drawn lit; `on` decides only about the check mark. The command word and
    // the shortcut are read once, while building.
    wakeItem_ = item(on ? "✓" : " ", "Enable wake word " + QString::fromStdString(StatusMenu::quotedWakePhrase(wakePhrase, CommandWord::current())),
                     QString::fromStdString(GlobalKeys::text(GlobalKeys::toggleListening)), true);
    item(" ", "Quick Start…", "", false);
}

// Only the title's words: the check mark and the shortcut are in labels of their own.
std::string MiniMenu::wakeItem() const { return wakeItem_->text().toStdString(); }

}  // namespace quendra

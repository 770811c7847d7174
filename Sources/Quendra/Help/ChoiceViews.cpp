/*
 * Draws a choice question and the answer card a pick can lead to. ChoiceView makes a button for
 * each option row and passes a click to CardActions as the row's position, counted from 0;
 * ChoiceAnswer shows fixed texts and, if asked for, a support button. Both have a back link only
 * when they get a text for it. The click handlers refer to the CardActions object, so it must
 * outlive these widgets.
 */
#include "Sources/Quendra/Help/ChoiceViews.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Help/HowToCard.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra::GetHelp {

OptionButton::OptionButton(const OptionRow& row, QWidget* parent) : RowButton(parent) {
    // paintEvent does not draw this text; the visible words are the HelpText parts. It gives the
    // button a name for screen readers.
    setText(qt(row.label));
    // The parameter row hides the method of that name, hence this->.
    this->row()->setContentsMargins(12, 10, 12, 10);
    this->row()->setSpacing(10);
    addPart(new HelpText(row.label, HelpTextStyle::option, HelpColor::primaryText, true), 1);
    this->row()->addSpacing(8);  // the flexible gap's least width, between the row's spacings
    addPart(new HelpText(row.trailing, HelpTextStyle::optionTrailing, HelpColor::secondaryText, false));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Lets the layout give the row more height when a narrow card wraps its label.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void OptionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, HelpPalette::color(HelpColor::optionFill));
    painter.setPen(QPen(isDown() || hasFocus() ? palette().color(QPalette::Highlight)
                                               : HelpPalette::color(HelpColor::optionStroke), 1));
    // Moved in by half a pixel, the 1 pixel line falls on whole pixels inside the widget; the
    // radius shrinks with it, from 8 to 7.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

ChoiceView::ChoiceView(const Choice& choice, const std::optional<std::string>& back, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::cardFill, HelpColor::cardStroke, std::nullopt, std::nullopt, 6, parent) {
    if (back) column()->addWidget(new BackLink(*back, [&actions] { actions.back(); }, this), 0, Qt::AlignLeft);
    column()->addWidget(new Kicker(choice.kicker, HelpColor::secondaryText, this));
    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    options->setContentsMargins(0, 2, 0, 0);
    int position = 0;
    for (const OptionRow& row : optionRows(choice)) {
        auto* button = new OptionButton(row, this);
        // position is captured by value, because the loop goes on counting after this row is
        // connected.
        connect(button, &QAbstractButton::clicked, this, [&actions, position] { actions.pick(position); });
        options->addWidget(button);
        ++position;
    }
    column()->addLayout(options);
}

ChoiceAnswer::ChoiceAnswer(const ChoiceCard& card, const std::optional<std::string>& back, CardActions& actions,
                           QWidget* parent)
    : Tinted(HelpColor::cardFill, HelpColor::cardStroke, std::nullopt, std::nullopt, 6, parent) {
    if (back) column()->addWidget(new BackLink(*back, [&actions] { actions.back(); }, this), 0, Qt::AlignLeft);
    column()->addWidget(new Kicker(card.kicker, HelpColor::secondaryText, this));
    column()->addWidget(new HelpText(card.title, HelpTextStyle::cardTitle, HelpColor::primaryText, true, this));
    column()->addWidget(new HelpText(card.body, HelpTextStyle::body, HelpColor::secondaryText, true, this));
    if (card.support.value_or(false)) {
        column()->addSpacing(4);
        QPushButton* support = pushButton("Get support", this);
        onClick(support, [&actions] { actions.openSupport(); });
        column()->addWidget(support, 0, Qt::AlignLeft);
    }
}

}  // namespace quendra::GetHelp

/*
 * Builds the how-to card from top to bottom in one constructor: an optional back link, the kicker,
 * the title, one row of chips, the steps and the settings button. The entry becomes text once,
 * with the command word in force at that moment, so a card already built keeps the old word. Both
 * buttons only forward to `actions`, held by reference, so it must outlive any click on the card.
 */
#include "Sources/Quendra/Help/HowToCard.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quendra::GetHelp {
namespace {

// A rounded chip around one text.
PanelFrame* chip(const std::string& text, HelpTextStyle style, HelpColor stroke, double radius, int horizontal,
                 QWidget* parent) {
    auto* frame = new PanelFrame(PanelStyle::rounded(HelpColor::cardFill, stroke, radius), PanelFrame::Insets{horizontal, 3}, 0, parent);
    frame->setObjectName("chip");
    frame->column()->addWidget(new HelpText(text, style, HelpColor::primaryText, false, frame));
    // Fixed both ways, the chip stays as large as its text; the stretch at the end of the row
    // takes the spare width instead.
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return frame;
}

HelpText* chipLabel(const char* text, QWidget* parent) {
    return new HelpText(text, HelpTextStyle::chipLabel, HelpColor::secondaryText, false, parent);
}

}  // namespace

BackLink::BackLink(const std::string& text, std::function<void()> action, QWidget* parent)
    : HelpButton(backLinkTitle(text), Kind::link, HelpTextStyle::caption, parent) {
    onClick(this, std::move(action));
}

HowToCard::HowToCard(const HowTo& entry, const std::optional<std::string>& back, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::greenFill, HelpColor::greenStroke, std::nullopt, HelpColor::greenBar, 6, parent) {
    const HowToContent content = howToContent(entry, CommandWord::current());
    // Without `back` no link is made and the kicker is the card's first line.
    if (back) column()->addWidget(new BackLink(*back, [&actions] { actions.back(); }, this), 0, Qt::AlignLeft);
    column()->addWidget(new Kicker("You can already do this", HelpColor::green, this));
    column()->addWidget(new HelpText(content.title, HelpTextStyle::cardTitle, HelpColor::primaryText, true, this));
    // With neither a phrase nor keys no row is added, so the column gets no empty entry with
    // spacing of its own.
    if (content.say || content.keys) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (content.say) {
            row->addWidget(chipLabel("SAY", this));
            row->addWidget(chip(*content.say, HelpTextStyle::phrase, HelpColor::greenStroke, 6, 10, this));
        }
        if (content.keys) {
            // Sets the two label and chip pairs apart by more than the row's own spacing; with
            // keys alone the row starts at the edge.
            if (content.say) row->addSpacing(8);
            row->addWidget(chipLabel("PRESS", this));
            row->addWidget(chip(*content.keys, HelpTextStyle::keys, HelpColor::cardStroke, 5, 9, this));
        }
        row->addStretch();
        column()->addLayout(row);
    }
    for (const std::string& step : content.steps)
        column()->addWidget(new HelpText(step, HelpTextStyle::body, HelpColor::secondaryText, true, this));
    if (content.open) {
        column()->addSpacing(4);
        QAbstractButton* open = prominentButton(content.open->label, false, this);
        // `page` is copied into the closure because `content` ends with the constructor, long
        // before a click.
        onClick(open, [&actions, page = content.open->page] { actions.openSettings(page); });
        column()->addWidget(open, 0, Qt::AlignLeft);
    }
}

}  // namespace quendra::GetHelp

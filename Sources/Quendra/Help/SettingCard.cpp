/*
 * Builds the card for one settings finding and the single line that sums up the live settings. A
 * click on the card's button passes the fix to `CardActions`, and the note that comes back appears
 * at the bottom of the card. The summary line can be given new settings later, while a card keeps
 * the finding it was built from.
 */
#include "Sources/Quendra/Help/SettingCard.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace quendra::GetHelp {

SettingCard::SettingCard(const SettingsFinding& finding, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::amberFill, HelpColor::amberStroke, std::nullopt, HelpColor::amber, 7, parent) {
    column()->addWidget(new Kicker("In your settings", HelpColor::amber, this));
    column()->addWidget(new HelpText(finding.title, HelpTextStyle::settingsTitle, HelpColor::primaryText, true, this));
    column()->addWidget(new HelpText(finding.why, HelpTextStyle::body, HelpColor::secondaryText, true, this));
    if (finding.fix) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->setContentsMargins(0, 4, 0, 0);
        QAbstractButton* button = prominentButton(fixButtonTitle(*finding.fix), true, this);
        // The fix is copied because `finding` may be gone by the time of a click, while `actions`
        // is held by reference and must outlive the card. `note_` is read only on the click, so
        // creating it further down is fine.
        onClick(button, [this, &actions, fix = *finding.fix] { note_->setNote(actions.fix(fix)); });
        row->addWidget(button);
        if (finding.hint) row->addWidget(new HelpText(*finding.hint, HelpTextStyle::caption, HelpColor::secondaryText, true, this), 1);
        else row->addStretch();
        column()->addLayout(row);
    } else if (finding.hint) {
        column()->addWidget(new HelpText(*finding.hint, HelpTextStyle::caption, HelpColor::secondaryText, true, this));
    }
    note_ = new NoteText(this);
    column()->addWidget(note_);
}

RightNow::RightNow(const LiveSettings& live, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* kicker = new Kicker("Right now", HelpColor::secondaryText, this);
    summary_ = new HelpText(live.summaryLine(), HelpTextStyle::status, HelpColor::primaryText, true, this);
    // On the first baseline: the kicker moves down by the difference of the ascents.
    const double drop = QFontMetricsF(summary_->font(), summary_).ascent() - QFontMetricsF(kicker->font(), kicker).ascent();
    auto* kickerColumn = new QVBoxLayout;
    // Ascents of 13 and 10 move the kicker down by 3. A negative difference becomes 0, so the
    // kicker is never pushed above the row.
    kickerColumn->setContentsMargins(0, std::max(0, static_cast<int>(std::lround(drop))), 0, 0);
    kickerColumn->setAlignment(Qt::AlignTop);
    kickerColumn->addWidget(kicker);
    row->addLayout(kickerColumn);
    row->addWidget(summary_, 1, Qt::AlignTop);
}

void RightNow::setLive(const LiveSettings& live) { summary_->setText(qt(live.summaryLine())); }

}  // namespace quendra::GetHelp

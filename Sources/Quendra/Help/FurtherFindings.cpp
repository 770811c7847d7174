/*
 * Builds the parts that surround the main finding on a card. AlsoFound puts the Answer and
 * Evidence of a further finding inside a Disclosure, and FeedbackRow connects its two buttons to
 * the caller's callback and to CardActions, which has to outlive them.
 */
#include "Sources/Quendra/Help/FurtherFindings.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Help/FindingViews.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra::GetHelp {

AlsoFound::AlsoFound(const LogCheck::Finding& finding, CardActions& actions, QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(6);
    // Leaves the title out, because the disclosure's label is already made from the finding.
    stack->addWidget(new Answer(finding, false, actions, content));
    // No check time is passed, so the summary goes without one.
    stack->addWidget(new Evidence(finding, std::nullopt, content));
    disclosure_ = new Disclosure(alsoFoundLabel(finding), HelpTextStyle::body, HelpColor::primaryText, content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(disclosure_);
}

HelpText* infoLine(const LogCheck::Finding& finding, QWidget* parent) {
    return new HelpText(infoBullet(finding), HelpTextStyle::caption, HelpColor::secondaryText, true, parent);
}

FeedbackRow::FeedbackRow(std::function<void()> thanks, CardActions& actions, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(10);
    QPushButton* fixed = pushButton("That fixed it", this);
    // The callback moves into the click handler, so thanks must not be used after this.
    onClick(fixed, std::move(thanks));
    QAbstractButton* stuck = linkButton("Still stuck? Ask our team", HelpTextStyle::body, this);
    onClick(stuck, [&actions] { actions.stillStuck(); });
    row->addWidget(fixed);
    row->addWidget(stuck);
    // Takes up the spare width, which keeps both buttons at the left.
    row->addStretch();
}

}  // namespace quendra::GetHelp

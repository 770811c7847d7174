/*
 * Turns one Card into its widget and keeps that widget current. The constructor has make() choose
 * the widget by the kind of card the variant holds. On refresh() a how-to card is built anew
 * through make(), found and share cards update themselves in place, and other kinds stay as they
 * are.
 */
#include "Sources/Quendra/Help/CardView.hpp"

#include "Platform/Foundation/Overloaded.hpp"
#include "Sources/Quendra/Help/ChoiceViews.hpp"
#include "Sources/Quendra/Help/HowToCard.hpp"
#include "Sources/Quendra/Help/PlainCards.hpp"
#include "Sources/Quendra/Help/SettingCard.hpp"
#include "Sources/Quendra/Help/ShareCard.hpp"

#include <QVBoxLayout>

namespace quendra::GetHelp {

CardView::CardView(Card card, CardActions& actions, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), actions_(actions), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    content_ = make();
    layout_->addWidget(content_);
}

QWidget* CardView::make() {
    CardActions& actions = actions_;
    // There is one lambda for each kind, so a new kind in Card does not compile until it is
    // handled here. The written QWidget* return types are needed because std::visit wants the same
    // type from every lambda.
    return std::visit(
        foundation::Overloaded{
            [&](const Cards::HowTo& c) -> QWidget* { return new HowToCard(c.entry, c.back, actions, this); },
            [&](const Cards::Choice& c) -> QWidget* { return new ChoiceView(c.choice, c.back, actions, this); },
            [&](const Cards::ChoiceCard& c) -> QWidget* { return new ChoiceAnswer(c.card, c.back, actions, this); },
            [&](const Cards::Found& c) -> QWidget* { return new FoundCard(c, actions, this); },
            [&](const Cards::Share& c) -> QWidget* { return new ShareCard(c.stuck, actions, this); },
            [&](const Cards::Setting& c) -> QWidget* { return new SettingCard(c.finding, actions, this); },
            [&](const Cards::AlsoInLog& c) { return alsoInLogCard(c, actions, this); },
            [&](const Cards::DidYouMean& c) { return didYouMeanCard(c, actions, this); },
            [&](const Cards::Website&) { return websiteCard(actions, this); },
            [&](const Cards::Fine&) { return fineCard(actions, this); },
            [&](const Cards::NoLog&) { return noLogCard(actions, this); },
            [&](const Cards::QuietLog&) { return quietLogLine(this); },
        },
        card_);
}

void CardView::refresh() {
    if (std::holds_alternative<Cards::HowTo>(card_)) {
        // Stateless: made again, so a new command word shows.
        QWidget* fresh = make();
        // The old widget must still be in the layout for replaceWidget to find it, so it is
        // deleted only afterwards.
        layout_->replaceWidget(content_, fresh);
        delete content_;
        content_ = fresh;
    } else if (auto* found = dynamic_cast<FoundCard*>(content_)) {
        found->refresh();
    } else if (auto* share = dynamic_cast<ShareCard*>(content_)) {
        share->refresh();
    }
}

}  // namespace quendra::GetHelp

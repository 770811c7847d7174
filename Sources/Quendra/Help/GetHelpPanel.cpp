/*
 * Carries a question to the log and its answer back into the views. Reading and checking run on a
 * serial queue, and the result returns to the main loop, where it enters the model unless a newer
 * question has been asked. Model changes come back as redraw requests, and a redraw compares the
 * model with the views so that unchanged cards keep their state.
 */
#include "Sources/Quendra/Help/GetHelpPanel.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Help/CardView.hpp"
#include "Sources/Quendra/Help/FindingViews.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"
#include "Sources/Quendra/Help/SettingCard.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendra::GetHelp {

GetHelpPanel::GetHelpPanel(GetHelpModel& model, HelpServices services, appkit::Pasteboard& pasteboard,
                           foundation::Dispatcher& dispatcher, QWidget* parent)
    : QWidget(parent),
      model_(model),
      actions_(model, std::move(services), pasteboard),
      reader_(dispatcher.makeSerialQueue("get-help-log")),
      mainLoop_(dispatcher.mainLoop()),
      field_(new QLineEdit(this)) {
    field_->setPlaceholderText("Ask a question");
    field_->setFont(helpFont(HelpTextStyle::body, field_));
    field_->setClearButtonEnabled(true);
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setTyped(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { ask(field_->text().toStdString()); });

    auto* listWidget = new QWidget;
    list_ = new QVBoxLayout(listWidget);
    list_->setContentsMargins(0, 4, 0, 12);
    list_->setSpacing(12);
    list_->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listWidget);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);
    layout->addWidget(field_);
    layout->addWidget(scroll, 1);

    redrawSoon_ = std::make_unique<RedrawSoon>(this, [this] { redraw(); });
    // The model notifies before a field changes, so drawing here would show old values. Putting it
    // off also keeps a card alive until the click that removes it has been handled.
    watching_ = std::make_unique<foundation::Subscription>(
        model_.subscribeWillChange([this] { redrawSoon_->request(); }, foundation::Delivery::immediate));
    redraw();
}

// Defined here because unique_ptr needs the full types of RedrawSoon and Subscription to delete
// them, and the header only declares them.
GetHelpPanel::~GetHelpPanel() = default;

void GetHelpPanel::ask(const std::string& question) {
    const uint64_t generation = ++generation_;
    model_.setReading(true);
    // The worker's job may outlast the panel, so `this` is used only after this pointer locks on
    // the main loop.
    std::weak_ptr<bool> alive = alive_;
    // The source is copied and the loop bound now, so the worker reads neither the panel nor the
    // model.
    reader_->post([this, alive, generation, question, source = model_.source(), &loop = mainLoop_] {
        std::optional<LogCheck::Result> result = logResult(source ? source() : std::nullopt);
        loop.post([this, alive, generation, question, result = std::move(result)]() mutable {
            if (alive.lock()) answer(generation, question, std::move(result));
        });
    });
}

// Only the newest question is answered; the model is told in the order a reader expects: the
// log's result (and lead), the live settings, then the question.
void GetHelpPanel::answer(uint64_t generation, const std::string& question, std::optional<LogCheck::Result> result) {
    // After two quick questions the counter is 2, so the answer carrying 1 stops here and the
    // reading flag stays set for the second.
    if (generation != generation_) return;
    model_.setResult(std::move(result));
    if (model_.liveSource()) model_.setLive(model_.liveSource()());
    model_.ask(question, std::nullopt);
    model_.setReading(false);
}

void GetHelpPanel::redraw() {
    const auto& lead = model_.lead();
    // A lead card is not updated in place: a different lead deletes it here and gets a new card
    // below.
    if (lead_ && (!lead || lead_->lead() != *lead)) {
        delete lead_;
        lead_ = nullptr;
    }
    if (lead && !lead_) lead_ = new LeadCard(*lead, actions_, this);

    const auto& live = model_.live();
    if (!live && rightNow_) {
        delete rightNow_;
        rightNow_ = nullptr;
    } else if (live) {
        if (rightNow_) rightNow_->setLive(*live);
        else rightNow_ = new RightNow(*live, this);
    }

    std::vector<CardView*> kept;
    const std::vector<Card> cards = model_.cards().value_or(std::vector<Card>{});
    for (size_t index = 0; index < cards.size(); ++index) {
        // Views are matched by position: going from A, B to A, C keeps A and builds C, while going
        // to N, A, B builds all three anew.
        if (index < cards_.size() && cards_[index] && cards_[index]->card() == cards[index]) {
            cards_[index]->refresh();
            kept.push_back(cards_[index]);
            // Emptying the slot keeps the reused view out of the deletion below, where a null
            // pointer does nothing.
            cards_[index] = nullptr;
        } else {
            kept.push_back(new CardView(cards[index], actions_, this));
        }
    }
    for (CardView* gone : cards_) delete gone;
    cards_ = std::move(kept);
    placeAll();
}

// The list from the top: the lead, the live settings line, the cards.
void GetHelpPanel::placeAll() {
    while (list_->count() > 0) delete list_->takeAt(0);
    // Deleting the layout items above leaves their widgets alive, so kept views can be added again
    // in order.
    if (lead_) list_->addWidget(lead_);
    if (rightNow_) list_->addWidget(rightNow_);
    for (CardView* card : cards_) list_->addWidget(card);
    list_->addStretch();
}

}  // namespace quendra::GetHelp

/*
 * Runs a three-step practice dialog whose page and footer are thrown away and rebuilt from the
 * members whenever the state changes. heard() grades a posted dictation and goTo() changes the
 * step, and both end in redraw(). What must survive a redraw therefore lives in members such as
 * messages_, box_, last_ and wins_, not in widgets. Handlers of widgets that a redraw deletes put
 * the work off with a zero timer. The practicing setting is set when the sheet shows and cleared
 * when it hides, closes or is destroyed.
 */
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/CurlyQuotes.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Dictation/WakeListening.hpp"
#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/VoiceCommands/CommandGlyph.hpp"
#include "Sources/Quendra/VoiceCommands/PlainLabel.hpp"
#include "Sources/Quendra/VoiceCommands/PowerStatusLine.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quendra {
namespace {

// Dictations must be posted under exactly this name to reach heard().
constexpr const char* kHeardNotification = "QuendraDictationHeard";

// Borrows the palette's placeholder colour, so the dimmer text follows the label's own theme. Like
// emphasised(), it returns the label so that calls can be nested.
QLabel* secondary(QLabel* label) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::PlaceholderText));
    label->setPalette(colours);
    return label;
}

// The scale multiplies the current size: 10 points at 1.3 give 13, while 1.0 changes only the
// weight.
QLabel* emphasised(QLabel* label, double scale) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A step's page: a column without margins.
QVBoxLayout* column(QWidget*& page, int spacing) {
    // The page goes back through the reference and its layout as the result, so a step can fill
    // the one and return the other.
    page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// takeAt() only unlinks an item, so the widget and the item are deleted separately. A stretch has
// no widget, and deleting null does nothing. Widgets inside a nested layout would not be reached;
// content_ and footer_ directly hold just widgets and stretches.
void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

// Builds what stays for the sheet's whole life, namely the header, the step names and the divider,
// and leaves content_ and footer_ for redraw() to fill. texts_ is taken from the settings once,
// here.
PracticeSheet::PracticeSheet(VoiceCommand command, Settings& settings, foundation::NotificationCenter& center,
                             MicRouter* router, std::function<void()> close, QWidget* parent)
    : QDialog(parent), command_(command), settings_(settings), router_(router), close_(std::move(close)),
      texts_(PracticeTexts::of(command, settings)), content_(new QVBoxLayout), footer_(new QHBoxLayout) {
    setWindowTitle(QString::fromStdString(texts_.title));
    resize(560, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new CommandGlyph(texts_.symbolName, CommandGlyph::headerLook), 0, Qt::AlignTop);
    auto* headings = new QVBoxLayout;
    headings->setSpacing(2);
    headings->addWidget(emphasised(plainLabel(texts_.title), 1.3));
    headings->addWidget(secondary(plainLabel(texts_.subtitle)));
    header->addLayout(headings, 1);
    layout->addLayout(header);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(14);
    // The order matters: redraw() treats the label at index i as step i + 1.
    for (const char* name : {"1 Watch", "2 Your turn", "3 Done"}) {
        stepLabels_.push_back(plainLabel(name, false));
        steps->addWidget(stepLabels_.back());
    }
    steps->addStretch();
    layout->addLayout(steps);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addLayout(content_, 1);
    layout->addLayout(footer_);

    heardToken_ = center.addObserver(kHeardNotification, [this](const foundation::Notification& n) { heard(n); });
    // Escape and closing from outside end the practice like "Close".
    connect(this, &QDialog::rejected, this, [this] { closeSheet(); });
    // The same condition guards the line in yourTurnStep(), so a sheet without a router or for
    // another command has nothing to refresh.
    if (router_ && command_ == VoiceCommand::wake) {
        // Listening comes and goes with the practice itself and with the microphones.
        subscriptions_.push_back(settings_.subscribeWillChange([this] { powerLineSoon_.request(); }, foundation::Delivery::immediate));
        // subscriptions_ is declared after powerLineSoon_ and so is destroyed first, before the
        // object its callbacks use.
        subscriptions_.push_back(router_->subscribeChanges([this] { powerLineSoon_.request(); }));
    }
    redraw();
}

// Needed for a sheet destroyed while showing, since hideEvent() is no longer reached once the base
// destructor runs. The comparison leaves the setting alone if it already holds a different
// command.
PracticeSheet::~PracticeSheet() {
    if (settings_.practicing.get() == command_) settings_.practicing = std::nullopt;
}

void PracticeSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set on showing rather than in the constructor, so a sheet that was only created does not
    // start a practice.
    settings_.practicing = command_;
}

void PracticeSheet::hideEvent(QHideEvent* event) {
    settings_.practicing = std::nullopt;
    QDialog::hideEvent(event);
}

void PracticeSheet::heard(const foundation::Notification& notification) {
    // Dictations heard on the Watch and Done steps are dropped and change neither the count nor
    // the feedback.
    if (step_ != 2) return;
    last_ = PracticeTry::fromUserInfo(notification.userInfo);
    // The phrase is read from the settings at each try, unlike the texts taken at construction.
    feedback_ = PracticeTry::feedback(*last_, command_, VoiceCommands::phrase(command_, settings_), settings_);
    // A bad try leaves the count as it is, so good, bad, good gives 1, 1, 2. It stops at 2, which
    // is what Finish waits for.
    if (feedback_->ok) wins_ = std::min(wins_ + 1, 2);
    redraw();
}

// Keeps the wins, the last try and the feedback, so going back and forth between steps loses none
// of them. The step is not checked; the footer passes only 1 to 3.
void PracticeSheet::goTo(int step) {
    step_ = step;
    redraw();
}

// Reached from the buttons and from the rejected signal. hide() does not emit rejected, so the
// close action is not run a second time from here.
void PracticeSheet::closeSheet() {
    settings_.practicing = std::nullopt;
    if (close_) close_();
    hide();
}

void PracticeSheet::redraw() {
    for (size_t i = 0; i < stepLabels_.size(); ++i) {
        QFont font = stepLabels_[i]->font();
        font.setWeight(static_cast<int>(i) + 1 == step_ ? QFont::DemiBold : QFont::Normal);
        stepLabels_[i]->setFont(font);
    }
    // Must be cleared before the page is deleted, because the line belongs to that page and a
    // refresh requested earlier may still arrive. yourTurnStep() sets it again when it applies.
    powerLine_ = nullptr;
    clear(content_);
    content_->addWidget(step_ == 1 ? watchStep() : step_ == 2 ? yourTurnStep() : doneStep());
    content_->addStretch();
    clear(footer_);
    addFooter();
}

void PracticeSheet::showPowerLine() {
    // router_ may be null, but a line is only ever created when there is a router, so testing
    // powerLine_ covers both.
    if (powerLine_) powerLine_->showContent(PowerStatusLine::practiceLine(wakeListening(settings_, *router_)));
}

QWidget* PracticeSheet::watchStep() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = column(page, 12);
    layout->addWidget(secondary(plainLabel("Here's what happens. Watch, then you try it.")));
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    for (size_t i = 0; i < texts_.cards.size(); ++i) {
        auto* card = new Card;
        card->setMinimumHeight(150);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(12, 12, 12, 12);
        inside->setSpacing(6);
        inside->addWidget(plainLabel(std::to_string(i + 1)));
        inside->addWidget(emphasised(plainLabel(texts_.cards[i].title), 1.0));
        inside->addWidget(secondary(plainLabel(texts_.cards[i].detail)));
        inside->addStretch();
        // Equal stretch shares the width among the cards, and the top alignment leaves each at its
        // own height, 150 or more.
        cards->addWidget(card, 1, Qt::AlignTop);
    }
    layout->addLayout(cards);
    return page;
}

QWidget* PracticeSheet::yourTurnStep() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = column(page, 10);
    layout->addWidget(secondary(plainLabel(texts_.instruction)));
    layout->addWidget(emphasised(plainLabel(texts_.example), 1.2));
    if (texts_.chat) {
        auto* chat = new Card;
        auto* inside = new QVBoxLayout(chat);
        inside->setContentsMargins(10, 10, 10, 10);
        inside->setSpacing(6);
        inside->addWidget(plainLabel("Is the draft ready?"), 0, Qt::AlignLeft);
        // Sent messages are replayed from the member, as the labels of the previous page are gone.
        for (const auto& message : messages_) inside->addWidget(plainLabel(message), 0, Qt::AlignRight);
        auto* field = new QLineEdit;
        field->setPlaceholderText("Message");
        // The send phrase presses Return here, which is what shows the message as sent.
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            const std::string text = unicode::trimmedWhitespace(field->text().toStdString());
            // Return on blank text adds no message, yet the page is still redrawn with an empty
            // field.
            if (!text.empty()) messages_.push_back(text);
            // The field is still emitting its signal here and redraw() deletes it, so the redraw
            // waits for the next turn of the event loop.
            QTimer::singleShot(0, this, [this] { redraw(); });
        });
        inside->addWidget(field);
        layout->addWidget(chat);
    } else {
        if (router_ && command_ == VoiceCommand::wake) {
            powerLine_ = new PowerStatusLine;
            layout->addWidget(powerLine_);
            // Filled at once, since the subscriptions only report later changes.
            showPowerLine();
        }
        // Typed text comes back after a redraw; a box that was emptied gets the sample again.
        auto* box = new QPlainTextEdit(QString::fromStdString(box_.empty() ? texts_.sample : box_));
        box->setFixedHeight(90);
        // Connected after the text is set, so the sample itself is not recorded in box_.
        connect(box, &QPlainTextEdit::textChanged, this, [this, box] { box_ = box->toPlainText().toStdString(); });
        // The timer has the box as its context: if a redraw deletes the box within the 200 ms, the
        // call is dropped.
        if (!texts_.sample.empty()) {
            // The rewrite and read practices start with the sample selected.
            QTimer::singleShot(200, box, [box] {
                box->setFocus();
                box->selectAll();
            });
        }
        layout->addWidget(box);
    }
    auto* heardLine = new QHBoxLayout;
    heardLine->setSpacing(8);
    heardLine->addWidget(secondary(plainLabel("WHAT IT HEARD", false)));
    QLabel* heardText = last_ ? plainLabel(curlyQuoted(last_->heard)) : secondary(plainLabel("Nothing yet. Go ahead."));
    heardText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    heardLine->addWidget(heardText, 1);
    layout->addLayout(heardLine);
    if (feedback_) {
        if (feedback_->ok) layout->addWidget(new Done(feedback_->message));
        else layout->addWidget(new Warning(feedback_->message));
    }
    auto* caption = new Caption(goodTriesCaption(wins_));
    // The name tells this caption apart from the one inside the power line.
    caption->setObjectName("goodTries");
    layout->addWidget(caption);
    return page;
}

QWidget* PracticeSheet::doneStep() {
    QWidget* page = nullptr;
    QVBoxLayout* layout = column(page, 10);
    layout->addWidget(emphasised(plainLabel("You've got it."), 1.4));
    layout->addWidget(secondary(plainLabel("Use it anywhere: Slack, Messages, ChatGPT, Mail.")));
    layout->addWidget(plainLabel(texts_.subtitle));
    layout->addWidget(plainLabel("Practice again any time from Settings → Voice Commands."));
    // There are three cases: switched on in this sheet shows the confirmation, still off offers
    // the two buttons, and on from before shows neither.
    if (turnedOn_) {
        layout->addWidget(new Done("Turned on"));
    } else if (!VoiceCommands::isOn(command_, settings_)) {
        auto* row = new QHBoxLayout;
        auto* turnOn = new QPushButton("Turn it on");
        auto* notNow = new QPushButton("Not now");
        connect(turnOn, &QPushButton::clicked, this, [this] {
            VoiceCommands::setOn(command_, true, settings_);
            // Without this flag the redraw would find the command on and show no confirmation.
            turnedOn_ = true;
            QTimer::singleShot(0, this, [this] { redraw(); });
        });
        connect(notNow, &QPushButton::clicked, this, [this] { closeSheet(); });
        row->addWidget(turnOn);
        row->addWidget(notNow);
        row->addStretch();
        layout->addLayout(row);
    }
    return page;
}

void PracticeSheet::addFooter() {
    auto button = [this](const char* title, std::function<void()> action) {
        auto* b = new QPushButton(title);
        // Push buttons in a dialog are auto-default, which would let Return press Back or Close.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
            // Buttons are rebuilt by what they do, so act once this click is over.
            QTimer::singleShot(0, this, action);
        });
        footer_->addWidget(b);
        return b;
    };
    if (step_ > 1) button("Back", [this] { goTo(step_ - 1); });
    // The stretch keeps Back at the left and pushes the other buttons to the right.
    footer_->addStretch();
    button("Close", [this] { closeSheet(); });
    // Stays null on step 2 until there are two wins. Until then no button is the default, and
    // Return in the message field only sends.
    QPushButton* next = nullptr;
    if (step_ == 1) next = button("Your turn", [this] { goTo(2); });
    else if (step_ == 2 && wins_ >= 2) next = button("Finish", [this] { goTo(3); });
    else if (step_ == 3) next = button("Done", [this] { closeSheet(); });
    if (next) next->setDefault(true);
}

}  // namespace quendra

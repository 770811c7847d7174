/*
 * Builds the settings page for the wake word, the command word and one card per voice command, and
 * keeps it in step with the settings. The constructor creates the widgets mostly without values,
 * and refresh() then fills them from the settings, the router and the command word draft. User
 * edits go the other way: a handler writes the setting, the subscription asks refreshSoon_ for a
 * redraw, and refresh() shows the result. The command word is the exception, held as a draft until
 * it is saved. Router and notice board may both be null.
 */
#include "Sources/Quendra/VoiceCommands/VoiceCommandSettings.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Sources/Quendra/Capture/MicRoute.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Dictation/WakeListening.hpp"
#include "Sources/Quendra/CardWidgets/KeyCap.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/Fold.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"
#include "Sources/Quendra/VoiceCommands/CommandGlyph.hpp"
#include "Sources/Quendra/VoiceCommands/DevPill.hpp"
#include "Sources/Quendra/VoiceCommands/PlainLabel.hpp"
#include "Sources/Quendra/VoiceCommands/PowerStatusLine.hpp"
#include "Sources/Quendra/VoiceCommands/PracticeSheet.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutRowView.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quendra {
namespace {

constexpr const char* kPracticeTip = "A 1-minute try in a safe box. Nothing is sent anywhere.";
constexpr const char* kPower = "Power";

QPushButton* practiceButton() {
    auto* button = new QPushButton("Practice");
    button->setToolTip(kPracticeTip);
    return button;
}

// Sets the field's text only when it differs, so typing keeps the cursor where it is.
void showText(QLineEdit* field, const std::string& text) {
    if (field->text().toStdString() != text) field->setText(QString::fromStdString(text));
}

// setChecked emits toggled when the state changes, and the handlers on this page write settings.
// Blocking the signals keeps a redraw from being taken for a click. The earlier blocked state is
// put back rather than simply cleared, in case the caller had blocked the box already.
void showChecked(QCheckBox* box, bool checked) {
    const bool blocked = box->blockSignals(true);
    box->setChecked(checked);
    box->blockSignals(blocked);
}

QGroupBox* section(const char* title, QWidget* content) {
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}

}  // namespace

// Turns pairs of ** into bold tags for the rich-text labels. Escaping comes first, so that a
// phrase typed by the user cannot bring in tags of its own, while the tags added here stay real.
// For example, "say **<go>**" is escaped to "say **&lt;go&gt;**" and ends as "say
// <b>&lt;go&gt;</b>".
std::string boldMarkdownToHtml(const std::string& markdown) {
    const QString escaped = QString::fromStdString(markdown).toHtmlEscaped();
    QString html;
    bool bold = false;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        // The bounds test keeps a lone star at the very end from reading past the text. A single
        // star is copied as it is, so "2*3" stays unchanged, and "***" gives one tag followed by a
        // star.
        if (escaped[i] == '*' && i + 1 < escaped.size() && escaped[i + 1] == '*') {
            html += bold ? "</b>" : "<b>";
            bold = !bold;
            ++i;
        } else {
            html += escaped[i];
        }
    }
    // An opening pair without a partner is closed here, so "**go" becomes "<b>go</b>".
    if (bold) html += "</b>";
    return html.toStdString();
}

// The sections must be built before refresh() runs, since it writes to their widgets without
// checking that they exist. Cards appear in the order of listedCommands(), each inside an anchor
// named "voice." plus the command's raw value.
VoiceCommandSettings::VoiceCommandSettings(Settings& settings, KeyValueStore& defaults,
                                           foundation::NotificationCenter& center, MicRouter* router,
                                           WordNoticeBoard* board, QWidget* parent)
    : QWidget(parent), settings_(settings), center_(center), router_(router), board_(board) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(section("Wake word", wakeSection()));
    layout->addWidget(advancedSection(defaults));
    auto* commands = new QWidget;
    auto* commandList = new QVBoxLayout(commands);
    commandList->setContentsMargins(0, 0, 0, 0);
    for (VoiceCommand command : listedCommands()) {
        commandList->addWidget(new SettingsAnchor("voice." + std::string(VoiceCommands::rawValue(command)),
                                                  SettingsHighlight::shared(), commandCard(command)));
    }
    layout->addWidget(section("Commands", commands));
    layout->addWidget(new ShortcutSheetLink, 0, Qt::AlignLeft);
    layout->addStretch();
    auto* scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroller);

    // The callback runs before the new value is in, so refreshing right here would still show the
    // old one. It only asks for a redraw, which happens after the change.
    subscriptions_.push_back(settings_.subscribeWillChange([this] { refreshSoon_.request(); }, foundation::Delivery::immediate));
    if (router_) subscriptions_.push_back(router_->subscribeChanges([this] { refreshSoon_.request(); }));
    refresh();
}

VoiceCommandSettings::~VoiceCommandSettings() = default;

std::vector<VoiceCommand> VoiceCommandSettings::listedCommands() const { return VoiceCommands::paneCommands(); }

// Null has two causes: the command has no card on this page, or its card was built without a
// phrase editor. Callers must check for it.
QLineEdit* VoiceCommandSettings::phraseField(VoiceCommand command) const {
    auto found = cards_.find(command);
    return found == cards_.end() ? nullptr : found->second.phrase;
}

// Creates the wake switch, its title and caption, and the status line, with the texts left empty
// because they depend on the wake phrase, which can change later. refresh() fills them.
QWidget* VoiceCommandSettings::wakeSection() {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* titleRow = new QHBoxLayout;
    wakeToggle_ = new QCheckBox;
    wakeTitle_ = plainLabel("");
    titleRow->addWidget(wakeToggle_);
    titleRow->addWidget(wakeTitle_, 1);
    titleRow->addWidget(new KeyCap(GlobalKeys::text(GlobalKeys::toggleListening)));
    auto* switchRow = new QWidget;
    auto* switchLayout = new QVBoxLayout(switchRow);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    switchLayout->addLayout(titleRow);
    wakeCaption_ = new Caption("");
    switchLayout->addWidget(wakeCaption_);
    layout->addWidget(new SettingsAnchor("voice.wake", SettingsHighlight::shared(), switchRow));
    // Runs for the user's clicks, since refresh() sets the box with its signals blocked. The
    // setting is written before the tip is asked for, and both get the new state, on or off.
    connect(wakeToggle_, &QCheckBox::toggled, this, [this](bool on) {
        VoiceCommands::setOn(VoiceCommand::wake, on, settings_);
        if (board_) board_->showListeningKeyTip(WordNoticeBoard::ListeningSwitch::settings, on);
    });
    auto* practiceRow = new QHBoxLayout;
    powerLine_ = new PowerStatusLine;
    practiceRow->addWidget(powerLine_, 0, Qt::AlignTop);
    practiceRow->addStretch();
    QPushButton* practiceWake = practiceButton();
    connect(practiceWake, &QPushButton::clicked, this, [this] { practice(VoiceCommand::wake); });
    practiceRow->addWidget(practiceWake);
    layout->addLayout(practiceRow);
    return view;
}

// The two words are stored differently. The wake word is written on each keystroke, while the
// command word waits in commandWordDraft_ for Save or Enter, so a half-typed word does not become
// the start of every command.
QWidget* VoiceCommandSettings::advancedSection(KeyValueStore& defaults) {
    auto* inside = new QWidget;
    auto* layout = new QVBoxLayout(inside);

    auto* airPods = new QWidget;
    auto* airPodsLayout = new QVBoxLayout(airPods);
    airPodsToggle_ = new QCheckBox("Listen for wake word “power” through Bluetooth headphones");
    airPodsCaption_ = new Caption("");
    airPodsLayout->addWidget(airPodsToggle_);
    airPodsLayout->addWidget(airPodsCaption_);
    connect(airPodsToggle_, &QCheckBox::toggled, this, [this](bool on) { settings_.headphonesForPower = on; });
    layout->addWidget(new SettingsAnchor("voice.airpods", SettingsHighlight::shared(), airPods));

    auto* wakeWord = new QWidget;
    auto* wakeLayout = new QVBoxLayout(wakeWord);
    wakeLayout->addWidget(plainLabel("Wake word"));
    wakeLayout->addWidget(new Caption("A short word that is rare in normal speech works best."));
    auto* wakeRow = new QHBoxLayout;
    wakeRow->setSpacing(8);
    wakeWordField_ = new QLineEdit;
    wakeWordField_->setAccessibleName("Wake word");
    wakeWordField_->setFixedWidth(140);
    wakeWordReset_ = new QPushButton("Reset");
    wakeRow->addWidget(wakeWordField_);
    wakeRow->addWidget(wakeWordReset_);
    wakeRow->addStretch();
    wakeLayout->addLayout(wakeRow);
    // Stored as typed; a blank one reads as the default wherever it is used.
    connect(wakeWordField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { VoiceCommands::setPhrase(VoiceCommand::wake, text.toStdString(), settings_); });
    // Writes the default phrase out in full instead of clearing the setting. The default is worked
    // out at the click, because it depends on the command word in force at that moment.
    connect(wakeWordReset_, &QPushButton::clicked, this, [this] {
        VoiceCommands::setPhrase(VoiceCommand::wake,
                                 VoiceCommands::defaultPhrase(VoiceCommand::wake, settings_.commandWordInForce()),
                                 settings_);
    });
    layout->addWidget(new SettingsAnchor("voice.wakeWord", SettingsHighlight::shared(), wakeWord));

    auto* commandWord = new QWidget;
    auto* wordLayout = new QVBoxLayout(commandWord);
    wordLayout->addWidget(plainLabel("Command word"));
    commandWordCaption_ = new Caption("");
    wordLayout->addWidget(commandWordCaption_);
    auto* wordRow = new QHBoxLayout;
    wordRow->setSpacing(8);
    commandWordField_ = new QLineEdit;
    commandWordField_->setAccessibleName("Command word");
    commandWordField_->setPlaceholderText(kPower);
    commandWordField_->setFixedWidth(140);
    commandWordSave_ = new QPushButton("Save");
    commandWordReset_ = new QPushButton("Reset");
    wordRow->addWidget(commandWordField_);
    wordRow->addWidget(commandWordSave_);
    wordRow->addWidget(commandWordReset_);
    wordRow->addStretch();
    wordLayout->addLayout(wordRow);
    // The draft is not a setting, so no subscription reports it, and refresh() is called by hand
    // to update the buttons. The field already holds the same text by then, so the cursor stays
    // put. textEdited ignores setText, which is why refresh() filling the field does not create a
    // draft.
    connect(commandWordField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        commandWordDraft_ = text.toStdString();
        refresh();
    });
    connect(commandWordField_, &QLineEdit::returnPressed, this, [this] { saveCommandWord(); });
    connect(commandWordSave_, &QPushButton::clicked, this, [this] { saveCommandWord(); });
    // Drops the draft as well, otherwise the field would go on showing the unsaved text after the
    // reset.
    connect(commandWordReset_, &QPushButton::clicked, this, [this] {
        settings_.setCommandWord(kPower);
        commandWordDraft_.reset();
        refresh();
    });
    layout->addWidget(new SettingsAnchor("voice.commandWord", SettingsHighlight::shared(), commandWord));

    return new Fold("Advanced Wake Word Options", defaults, "settingsOpen.advancedWakeWordOptions", inside);
}

// Builds one card and files its widgets in cards_, where refresh() finds them. The handlers
// capture the command, or the editor widget itself, and not the local Card, which is gone once
// this returns.
QWidget* VoiceCommandSettings::commandCard(VoiceCommand command) {
    Card card;
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    row->addWidget(new CommandGlyph(VoiceCommands::symbolName(command), CommandGlyph::cardLook), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    QLabel* name = plainLabel(VoiceCommands::spokenName(command, settings_));
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    name->setWordWrap(false);
    titleLine->addWidget(name);
    titleLine->addWidget(new DevPill(VoiceCommands::devFeature(command)));
    card.said = new SaidChip("");
    titleLine->addWidget(card.said);
    titleLine->addStretch();
    column->addLayout(titleLine);
    card.explanation = new QLabel;
    card.explanation->setTextFormat(Qt::RichText);
    card.explanation->setWordWrap(true);
    column->addWidget(card.explanation);
    card.example = new Caption("");
    column->addWidget(card.example);
    // These two commands get no phrase editor. Their phrase pointer is what phraseField() and
    // refresh() test, so code that uses the editor widgets must check it first.
    if (command != VoiceCommand::command && command != VoiceCommand::setting) {
        auto* edit = new QPushButton("Edit phrase");
        edit->setFlat(true);
        column->addWidget(edit, 0, Qt::AlignLeft);
        card.editor = new QWidget;
        auto* editor = new QVBoxLayout(card.editor);
        editor->setContentsMargins(0, 2, 0, 2);
        auto* fieldRow = new QHBoxLayout;
        fieldRow->setSpacing(8);
        // Privacy and the developer commands are spoken after the wake word, so their field is
        // labelled as the part that follows it. For the others it holds the whole phrase.
        const bool afterWake = command == VoiceCommand::privacy || VoiceCommands::developerCommands().count(command);
        const char* label = afterWake ? "Said after the wake word" : "Phrase";
        fieldRow->addWidget(plainLabel(label));
        card.phrase = new QLineEdit;
        card.phrase->setAccessibleName(label);
        card.phrase->setMaximumWidth(200);
        card.reset = new QPushButton("Reset");
        fieldRow->addWidget(card.phrase);
        fieldRow->addWidget(card.reset);
        fieldRow->addStretch();
        editor->addLayout(fieldRow);
        editor->addWidget(new Caption(VoiceCommands::help(command)));
        card.editor->setVisible(false);
        column->addWidget(card.editor);
        QWidget* editorView = card.editor;
        connect(edit, &QPushButton::clicked, this, [editorView] { editorView->setVisible(!editorView->isVisible()); });
        connect(card.phrase, &QLineEdit::textEdited, this, [this, command](const QString& text) {
            VoiceCommands::setPhrase(command, text.toStdString(), settings_);
        });
        connect(card.reset, &QPushButton::clicked, this, [this, command] {
            VoiceCommands::setPhrase(command, VoiceCommands::defaultPhrase(command, settings_.commandWordInForce()),
                                     settings_);
        });
    }
    row->addLayout(column, 1);
    auto* trailing = new QVBoxLayout;
    card.toggle = new QCheckBox;
    card.toggle->setAccessibleName(QString::fromStdString(VoiceCommands::spokenName(command, settings_)));
    // Connected before the box has its real state. That is harmless because the first state
    // arrives through showChecked, which blocks this signal.
    connect(card.toggle, &QCheckBox::toggled, this, [this, command](bool on) { VoiceCommands::setOn(command, on, settings_); });
    trailing->addWidget(card.toggle, 0, Qt::AlignRight);
    QPushButton* practiceIt = practiceButton();
    connect(practiceIt, &QPushButton::clicked, this, [this, command] { practice(command); });
    trailing->addWidget(practiceIt, 0, Qt::AlignRight);
    trailing->addStretch();
    row->addLayout(trailing);
    // Stored by value once the pointers are all set; a change made to the local card after this
    // line would not reach refresh(). Listing a command twice would leave the first card on screen
    // but no longer updated.
    cards_[command] = card;
    return view;
}

// The draft wins while there is one, even an empty one. Without this, a redraw caused by some
// other setting would replace what the user is typing with the stored word.
std::string VoiceCommandSettings::shownCommandWord() const {
    return commandWordDraft_ ? *commandWordDraft_ : settings_.commandWord.get();
}

// The word is read before the draft is dropped, as it comes from the draft. The refresh then shows
// the stored word, which need not match the typed text letter for letter.
void VoiceCommandSettings::saveCommandWord() {
    settings_.setCommandWord(shownCommandWord());
    commandWordDraft_.reset();
    refresh();
}

// Opens the practice sheet for one command, replacing an earlier one that sheet_ still holds. The
// sheet has both a Qt parent and an owner in sheet_; the member is destroyed before the base class
// deletes its children, so it is freed once.
void VoiceCommandSettings::practice(VoiceCommand command) {
    practicing_ = command;
    sheet_ = std::make_unique<PracticeSheet>(command, settings_, center_, router_, [this] {
        practicing_.reset();
        // The sheet's own button is still running: let it go first.
        QTimer::singleShot(0, this, [this] { sheet_.reset(); });
    }, this);
    sheet_->setWindowModality(Qt::WindowModal);
    // Covers a sheet that is closed without its callback. Here sheet_ keeps the finished dialog
    // until the next practice replaces it or the page goes away.
    connect(sheet_.get(), &QDialog::finished, this, [this] { practicing_.reset(); });
    sheet_->show();
}

// Brings every changing widget up to date from the current state, and can run at any time after
// construction. It must not write a setting: boxes go through showChecked, and fields through
// showText, whose setText does not emit textEdited. Otherwise each redraw could set off the next.
void VoiceCommandSettings::refresh() {
    const std::string word = settings_.commandWordInForce();
    const std::string quoted = StatusMenu::quotedWakePhrase(settings_.wakePhrase.get(), word);
    wakeTitle_->setText(QString::fromStdString("Enable wake word " + quoted));
    wakeCaption_->setText(QString::fromStdString(
        "Say " + quoted + ", wait for the start sound, then talk. Finish with “" +
        VoiceCommands::phrase(VoiceCommand::finish, settings_) + "” or “" +
        VoiceCommands::phrase(VoiceCommand::send, settings_) + "”."));
    showChecked(wakeToggle_, settings_.listenTest);
    // Without a router there is no listening state to report, so the line is given no content.
    powerLine_->showContent(router_ ? PowerStatusLine::pageLine(wakeListening(settings_, *router_), quoted) : std::nullopt);

    showChecked(airPodsToggle_, settings_.headphonesForPower);
    // One headset among the inputs is enough. Without a router the answer stays false, and the
    // caption reads as if none were connected.
    bool headset = false;
    if (router_)
        for (const auto& input : router_->inputs())
            headset = headset || MicKindClassify::classify(input) == MicKind::headphones;
    airPodsCaption_->setText(headset ? "Their sound drops to call quality while it listens. Off: the wake word uses "
                                       "your next mic, and dictation still uses the headphones."
                                     : "No Bluetooth headphones connected right now. This only matters while they are.");

    // Worked out again on each refresh, since it takes the command word and can change with it.
    // The placeholder and the Reset button both follow.
    const std::string wakeDefault = VoiceCommands::defaultPhrase(VoiceCommand::wake, word);
    wakeWordField_->setPlaceholderText(QString::fromStdString(wakeDefault));
    showText(wakeWordField_, settings_.wakePhrase.get());
    wakeWordReset_->setEnabled(settings_.wakePhrase.get() != wakeDefault);

    const std::string stored = settings_.commandWord.get();
    // Uses the stored word and not the draft, so the examples show what works now. With "Power"
    // stored they read “Power comma” and “Power clear”, even while another word is being typed.
    commandWordCaption_->setText(QString::fromStdString(
        "Every command starts with it: “" + stored + " comma”, “" + VoiceCommands::phrase(VoiceCommand::send, settings_) +
        "”, “" + stored + " clear”. One word."));
    showText(commandWordField_, shownCommandWord());
    // The typed text is put through commandWordDisplay before it is compared, so an edit that
    // comes out the same as the stored word leaves Save off.
    commandWordSave_->setEnabled(commandWordDisplay(shownCommandWord()) != stored);
    // An open draft is reason enough for Reset. With "Power" stored and "Pow" typed, the stored
    // word is already the default, yet the button works and discards the typing.
    commandWordReset_->setEnabled(stored != kPower || commandWordDraft_.has_value());

    for (auto& [command, card] : cards_) {
        showChecked(card.toggle, VoiceCommands::isOn(command, settings_));
        card.said->setText(QString::fromStdString(VoiceCommands::said(command, settings_)));
        card.explanation->setText(QString::fromStdString(boldMarkdownToHtml(VoiceCommands::explanation(command, settings_))));
        card.example->setText(QString::fromStdString(VoiceCommands::example(command, settings_)));
        // From here on the lines need the phrase editor, which the cards for command and setting
        // lack. Anything that applies to all cards belongs above this check.
        if (!card.phrase) continue;
        const std::string fallback = VoiceCommands::defaultPhrase(command, word);
        card.phrase->setPlaceholderText(QString::fromStdString(fallback));
        // While the user types here, the saved phrase normally equals the field's text, so nothing
        // is set and the cursor does not jump. Reset goes grey as soon as the saved phrase equals
        // the default.
        showText(card.phrase, VoiceCommands::savedPhrase(command, settings_));
        card.reset->setEnabled(VoiceCommands::savedPhrase(command, settings_) != fallback);
    }
}

}  // namespace quendra

/*
 * Builds the bodies of four pages by reading the model's present state and adding widgets to the
 * given layout from top to bottom. The functions keep nothing between calls: a click or switch
 * goes back to the model, and a later build shows the outcome. Handlers capture the model by
 * reference, so it must outlive the widgets built here. The practice editor and fields are lent by
 * the caller and carry their text from one build to the next, while the other widgets are created
 * new each time.
 */
#include "Sources/Quendra/SetupWindow/PracticePageViews.hpp"

#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/MenuBarIcon.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/CardWidgets/KeyCap.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/SetupWindow/PracticeViews.hpp"
#include "Sources/Quendra/SetupWindow/SetupBlocks.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/HotkeyPicker.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {
namespace {

namespace T = SetupTexts;
using OnboardingColors::styleColor;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// Turns a layout into a widget that can be added like any other. setLayout also makes the widgets
// already in the layout children of the holder. Margins a caller set beforehand are lost, since
// they are zeroed here.
QWidget* holder(QLayout* layout) {
    auto* widget = new QWidget;
    widget->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return widget;
}

// `smaller` is a number of points taken off the default size, so the font must be sized in points.
// Plain text keeps a wake phrase containing markup characters literal.
QLabel* boldLabel(const std::string& text, double smaller = 0) {
    auto* label = new QLabel(qt(text));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    if (smaller != 0) font.setPointSizeF(font.pointSizeF() - smaller);
    label->setFont(font);
    return label;
}

// Expects finished HTML: whatever is variable in it must have been escaped by the caller, which
// the pages do by passing it through styledText.
QLabel* secondaryStyled(const std::string& html) {
    QLabel* label = makeStyledLabel(html);
    label->setStyleSheet("color: " + styleColor(OnboardingColors::secondaryLabel(*label)) + ";");
    return label;
}

// The hint or warning label of the practice pages: the symbol and the text in the warning colour.
QLabel* warningLabel(const std::string& text, const char* name) {
    auto* label = new QLabel("\u26A0 " + qt(text));
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setStyleSheet("color: " + styleColor(OnboardingColors::warnColor(*label)) + ";");
    return label;
}

// Adds nothing when the model has no warning, so callers need no check of their own.
void addWarning(OnboardingModel& model, QVBoxLayout* layout) {
    if (auto warning = model.practiceWarning()) {
        auto* caption = new Caption(*warning);
        caption->setObjectName("practiceWarning");
        layout->addWidget(caption);
    }
}

// The status item's idle picture in the text colour, as an inline image of rich text.
QString menuBarIconHTML(const QWidget& context) {
    const auto image = menuBarIcon(MenuBarIconStyle::idle, false);
    const auto pixels = image ? BarPainting::qImage(*image) : nullptr;
    // Without a picture the result is an empty string, and the sentence around it on the done page
    // still reads, just without the icon.
    if (!pixels) return {};
    // In this format each pixel holds its own colour and alpha, which setPixelColor below relies
    // on; it cannot write to an image that uses a colour table.
    QImage tinted = pixels->convertToFormat(QImage::Format_ARGB32);
    const QColor text = context.palette().color(QPalette::WindowText);
    // Only the alpha of the picture survives. With white text, a half-transparent black pixel
    // becomes half-transparent white, so the icon's shape and soft edges stay while its colour
    // follows the theme.
    for (int y = 0; y < tinted.height(); ++y)
        for (int x = 0; x < tinted.width(); ++x)
            tinted.setPixelColor(x, y, QColor(text.red(), text.green(), text.blue(), tinted.pixelColor(x, y).alpha()));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tinted.save(&buffer, "PNG");
    // The PNG travels inside the text as base64, so the label needs no file or resource. Width and
    // height fix the shown size at 18 whatever the pixel size of the image.
    return "<img align=\"middle\" width=\"18\" height=\"18\" src=\"data:image/png;base64," +
           QString::fromLatin1(png.toBase64()) + "\">";
}

}  // namespace

void startStopPage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout) {
    const Practice& practice = model.practice();
    // Decides both ends of the page: the header's mark and whether the closing line or a warning
    // comes last. With `held` true and `tapped` false it is false, so one task is ticked but the
    // header is not.
    const bool bothDone = practice.held && practice.tapped;
    layout->addWidget(new Header("hand.raised.fill", T::startStopTitle, bothDone));

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new QLabel(T::hotkeyLabel));
    // Can be null, hence the test before recording() below.
    ShortcutRecorder* recorder = model.shortcutRecorder();
    row->addWidget(new HotkeyPicker(model.settings(), recorder, 210));
    row->addWidget(new Caption(T::changeLaterCaption), 1);
    layout->addWidget(holder(row));
    const HotkeyChoice& hotkey = model.hotkey();
    // While a key is being recorded, the recording line takes the place of the caveat, which
    // speaks of the key chosen before.
    if (recorder && recorder->recording()) layout->addWidget(new HotkeyRecordingLine(*recorder));
    else if (auto caveat = hotkey.caveat()) layout->addWidget(new Caption(*caveat));
    if (auto note = model.desktopShortcutNote()) {
        auto* caption = new Caption(*note);
        caption->setObjectName("desktopShortcutNote");
        layout->addWidget(caption);
    }
    if (auto hint = model.wrongKeyHint()) layout->addWidget(warningLabel(*hint, "wrongKeyHint"));

    auto* tasks = new QVBoxLayout;
    tasks->setSpacing(7);
    // The key by its name, side and all ("Right Alt"): its bare symbol would name either Alt.
    tasks->addWidget(new TaskRow(1, practice.held, T::styledText(T::holdTask(hotkey.compactName()))));
    tasks->addWidget(new TaskRow(2, practice.tapped, T::styledText(T::tapTask(hotkey.compactName()))));
    layout->addWidget(holder(tasks));
    // The editor becomes a child of this new box. Qt deletes children with their parent, so
    // whoever clears the page has to move the editor out before the box is deleted.
    layout->addWidget(new PracticeBox(inputs.startStop, T::practiceBoxPlaceholder));
    if (bothDone) layout->addWidget(new Done(T::startStopDone));
    else addWarning(model, layout);
}

void sendingPage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout) {
    const Practice& practice = model.practice();
    layout->addWidget(new Header("paperplane.fill", T::sendingTitle, practice.sentByPhrase));
    const std::string phrase = model.sendPhrase();
    // An empty phrase means there is nothing to practise yet, so an offer takes the place of the
    // explanation. The chat below is shown either way.
    if (phrase.empty()) {
        layout->addWidget(makeProse(T::noSendPhraseProse));
        auto* offer = new QPushButton(qt(T::offerButton(model.offeredSendPhrase())));
        offer->setObjectName("offerSendPhrase");
        // In a dialog, an auto-default button can answer Return, which on this page belongs to the
        // chat field.
        offer->setAutoDefault(false);
        // Only the model is changed here. The button disappears because the next build finds a
        // phrase and takes the other branch.
        QObject::connect(offer, &QPushButton::clicked, [&model] { model.useOfferedSendPhrase(); });
        auto* line = new QHBoxLayout;
        line->addWidget(offer);
        line->addStretch();
        layout->addWidget(holder(line));
    } else {
        // The colour has to be known before the block's HTML is composed, so before the block
        // exists. This label is never shown and is deleted as soon as its palette has been read.
        auto* probe = new QLabel;  // for the colours of this window
        const QColor lit = model.returnLit() ? probe->palette().color(QPalette::Highlight)
                                             : probe->palette().color(QPalette::WindowText);
        delete probe;
        // The coloured piece is joined in between two results of styledText and escaped by itself,
        // so that its own tag and colour stay intact while the phrase on either side is made
        // harmless as markup.
        QLabel* block = secondaryStyled(T::styledText(T::phraseLead(phrase)) + "<b style=\"color: " +
                                        styleColor(lit).toStdString() + "\">" + qt(T::returnIndicator).toHtmlEscaped().toStdString() +
                                        "</b>" + T::styledText(T::phraseTail(phrase)));
        block->setObjectName("phraseBlock");
        layout->addWidget(block);
    }
    layout->addWidget(new PracticeChat(practice.messages, inputs.chat, [&model] { model.sendDraft(); }));
    if (auto note = T::noteLine(practice.note, phrase, model.hotkey().compactName())) {
        // Done and Caption are unrelated pointer types to the conditional operator, so one side is
        // cast to their shared base. Both get the same object name, and the type tells success
        // from a hint.
        QWidget* line = note->done ? static_cast<QWidget*>(new Done(note->text)) : new Caption(note->text);
        line->setObjectName("sendNote");
        layout->addWidget(line);
    }
    // Once a try has left a note, that note replaces the general warning.
    if (!practice.note) addWarning(model, layout);
}

void wakePage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout) {
    const std::string wake = model.wakePhrase();
    // Being on and being paused are separate: with `on` true and a pause reason present, the
    // switch stays checked while the badge is drawn unlit and the caption gives the reason.
    const bool on = model.listening();
    const std::optional<std::string> paused = model.wakePaused();
    layout->addWidget(new Header("bolt.fill", T::wakeTitle(wake), model.practice().wakeTried));
    layout->addWidget(secondaryStyled(T::styledText(T::wakeExplanation(wake))));

    auto* card = new Card;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(boldLabel(T::listenLabel(wake)));
    auto* badge = boldLabel(T::badge(on, paused.has_value()), 3);
    badge->setObjectName("wakeBadge");
    const bool lit = on && !paused;
    QColor fill = lit ? badge->palette().color(QPalette::Highlight) : OnboardingColors::secondaryLabel(*badge);
    fill.setAlphaF(lit ? 0.22 : 0.18);
    // The selector matches by object name, so the style takes effect only because "wakeBadge" was
    // set above; the two must be changed together.
    badge->setStyleSheet("QLabel#wakeBadge { padding: 1px 7px; border-radius: 7px; background: " + styleColor(fill) +
                         "; }");
    titleLine->addWidget(badge);
    titleLine->addStretch();
    texts->addLayout(titleLine);
    auto* caption = new Caption(paused ? *paused : std::string(T::listenCaption));
    caption->setObjectName("wakeCaption");
    texts->addWidget(caption);
    row->addLayout(texts, 1);
    auto* toggle = new QCheckBox;
    toggle->setObjectName("wakeSwitch");
    // The checkbox has no text of its own, so this is the name a screen reader gets.
    toggle->setAccessibleName(qt(T::listenLabel(wake)));
    // Set before the signal is connected. The other way round, building the page with listening on
    // would emit toggled and call setListening as if the user had clicked.
    toggle->setChecked(on);
    QObject::connect(toggle, &QCheckBox::toggled, [&model](bool value) { model.setListening(value); });
    row->addWidget(toggle);
    layout->addWidget(card);

    auto* hints = new QHBoxLayout;
    hints->setSpacing(10);
    // `below` may be null, in which case only the title and content are added. The stretch at the
    // end keeps them at the top when the neighbouring card is taller.
    auto hintCard = [](const char* title, QWidget* content, QWidget* below) {
        auto* box = new Card;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        column->addWidget(boldLabel(title, 2));
        column->addWidget(content, 0, Qt::AlignLeft);
        if (below) column->addWidget(below);
        column->addStretch();
        return box;
    };
    hints->addWidget(hintCard("From the tray", new MiniMenu(wake, on), nullptr), 1);
    auto* keys = new QHBoxLayout;
    keys->setSpacing(4);
    // One cap per key of the listening shortcut: Ctrl + Alt + W.
    for (uint64_t flag : {appkit::ModifierFlag::control, appkit::ModifierFlag::option, appkit::ModifierFlag::shift,
                          appkit::ModifierFlag::command})
        if (GlobalKeys::toggleListening.modifiers & flag) {
            // Each plus follows a modifier, and the key itself comes after the loop, so no plus is
            // left over at the end. Control and option give Ctrl, +, Alt, +, then the key. The
            // caps follow the order of the list above, whatever the order of the bits.
            keys->addWidget(new KeyCap(std::string(appkit::KeyText::heldModifier(flag))));
            keys->addWidget(new QLabel("+"));
        }
    keys->addWidget(new KeyCap(std::string(GlobalKeys::toggleListening.keyName)));
    hints->addWidget(hintCard("From the keyboard, anywhere", holder(keys), new Caption("Press it now to try.")), 1);
    layout->addWidget(holder(hints));

    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(6);
    auto* lock = new QLabel;
    lock->setPixmap(qtdesktop::symbolIcon("lock", OnboardingColors::secondaryLabel(*lock)).pixmap(14, 14));
    privacy->addWidget(lock, 0, Qt::AlignTop);
    privacy->addWidget(new Caption(T::wakePrivacy(wake)), 1);
    layout->addWidget(holder(privacy));
    auto* tryLine = new Caption(T::wakeTry(on, wake, model.hotkey().compactName()));
    tryLine->setObjectName("wakeTry");
    layout->addWidget(tryLine);
    inputs.wake->setPlaceholderText(T::wakeFieldPlaceholder);
    inputs.wake->setMinimumHeight(28);
    layout->addWidget(inputs.wake);
    // Qt hides a widget when it is given another parent, and this field is kept from page to page,
    // so it has to be shown again explicitly.
    inputs.wake->show();
}

void donePage(OnboardingModel& model, QVBoxLayout* layout) {
    layout->addWidget(new Header("checkmark", "You're set", true));
    const std::string wake = model.wakePhrase();
    auto* card = new Card;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 2, 14, 2);
    rows->setSpacing(0);
    const std::pair<const char*, std::string> recap[] = {
        {"hand.raised.fill", T::recapHotkey(model.hotkey().compactName())},
        {"paperplane.fill", T::recapSend(model.sendPhrase())},
        {"bolt.fill", T::recapWake(wake, model.listening())}};
    for (size_t i = 0; i < std::size(recap); ++i) {
        // The line goes before each row but the first, so three rows get two lines and none at the
        // outer edges.
        if (i > 0) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setStyleSheet("color: " + styleColor(OnboardingColors::tertiaryLabel(*card)) + ";");
            rows->addWidget(line);
        }
        auto* row = new RecapRow(recap[i].first, T::styledText(recap[i].second));
        row->setObjectName("recapRow");
        rows->addWidget(row);
    }
    layout->addWidget(card);
    // Created empty because the icon is tinted from this label's own palette; the text can be
    // composed only once the label exists.
    auto* lives = secondaryStyled({});
    lives->setText(qt(T::styledText(T::menuBarLead)) + menuBarIconHTML(*lives) + qt(T::styledText(T::menuBarTail)));
    lives->setObjectName("menuBarLine");
    layout->addWidget(lives);
    // Everything after this point is the login question, which the other flows end without.
    if (model.flow() != SetupFlow::setup) return;
    auto* ask = new QCheckBox(T::askAtLoginTitle);
    ask->setObjectName("askAtLogin");
    ask->setChecked(model.askAtLogin());
    auto* caption = new Caption(T::askAtLoginCaption);
    QSizePolicy keepPlace = caption->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);  // hidden, it still takes its place
    caption->setSizePolicy(keepPlace);
    caption->setVisible(model.askAtLogin());
    // With the caption as context, Qt drops the connection when the caption is deleted, so the
    // handler cannot reach a dead one. It updates the caption itself, so the page does not depend
    // on a rebuild here.
    QObject::connect(ask, &QCheckBox::toggled, caption, [&model, caption](bool on) {
        model.setAskAtLogin(on);
        caption->setVisible(on);
    });
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(ask);
    column->addWidget(caption);
    layout->addWidget(holder(column));
}

}  // namespace quendra

/*
 * Builds the widgets of one setup page from the model's state at that moment. makeSetupPageBody
 * creates the body, gives it a column layout and passes that to the function for the current page,
 * which reads the model and adds rows. The pages built here do not refresh their widgets
 * afterwards; a change in the model shows once a new body is built. User actions go the other way,
 * through signal handlers that call the model or restart the speech model. Those handlers keep the
 * model by reference, so it must outlive the widgets.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageViews.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sources/Quendra/Menu/TroubleshootingTexts.hpp"
#include "Sources/Quendra/CardWidgets/LevelMeter.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/CardWidgets/Problem.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/SetupWindow/PracticePageViews.hpp"
#include "Sources/Quendra/SetupWindow/SetupBlocks.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

namespace quendra {
namespace {

namespace TroubleTexts = TroubleshootingTexts;

// The layout is installed on the widget and owned by it, so call this once per widget, and only on
// one that has no layout yet. The top alignment keeps the rows together when the widget is taller
// than its content, instead of spreading them out.
QVBoxLayout* column(QWidget* body, int spacing) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignTop);
    return layout;
}

// The holder takes over the widget as its child and is returned without a parent; the caller has
// to add it to a layout, which then gives it an owner.
QWidget* indented(QWidget* widget, int indent) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    // The whole row's width, so a caption wraps there and not at its shortest.
    row->addWidget(widget, 1);
    return holder;
}

void welcome(QVBoxLayout* layout) {
    auto* icon = new QLabel;
    // Looks in the desktop's icon theme first and falls back to the application's window icon when
    // the theme has no entry of that name.
    icon->setPixmap(QIcon::fromTheme("app.quendra.Quendra", QApplication::windowIcon()).pixmap(72, 72));
    // An icon may deliver a pixmap smaller than requested. The fixed size reserves the full
    // square, so the title below stays in the same place.
    icon->setFixedSize(72, 72);
    layout->addWidget(icon);
    auto* title = new QLabel("Welcome to Quendra");
    title->setObjectName("welcomeTitle");
    QFont font = title->font();
    // Grows from the size the label already has, not to a fixed one, so the title follows the
    // desktop's font: a base of 10 points gives 22.
    font.setPointSizeF(font.pointSizeF() + 12);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addWidget(makeProse("Hold a key, talk, and let go. Your words appear wherever you're typing, in any app. "
                                "Everything runs on this computer: no account, no cloud."));
    layout->addWidget(makeProse("Setup takes about two minutes: the speech model, your microphone, one permission, "
                                "then three quick basics you can try right here."));
}

// The model check shared with Troubleshooting: a working line, a done line or the problem box.
QWidget* modelCheck(OnboardingModel& model) {
    auto* holder = new QWidget;
    auto* layout = column(holder, 2);
    // The choice of look and words is made by modelRow from the step, the size and the download
    // progress; the code below only maps the look to a widget.
    const TroubleTexts::ModelRow row = TroubleTexts::modelRow(model.modelStep(), model.modelDownloadSize(),
                                                                    model.modelDownload());
    using Look = TroubleTexts::ModelRow::Look;
    if (row.look == Look::problem) {
        auto* tryAgain = new QPushButton(TroubleTexts::tryAgainButton);
        // The handler captures nothing and changes nothing on the page. The outcome of the retry
        // appears when the page is built again from the new model step.
        QObject::connect(tryAgain, &QPushButton::clicked, [] { retrySpeechModel(); });
        layout->addWidget(new Problem(row.title, row.caption.value_or(""), Problem::Tone::bad, tryAgain));
    } else {
        // Any look other than problem or done is shown as work in progress. Here a missing caption
        // adds no row, whereas the problem box above takes an empty string in its place.
        if (row.look == Look::done) layout->addWidget(new Done(row.title));
        else layout->addWidget(new Working(row.title));
        if (row.caption) layout->addWidget(new Caption(*row.caption));
    }
    return holder;
}

void modelPage(OnboardingModel& model, QVBoxLayout* layout) {
    // Read once, so that the header's tick and the warning further down are based on the same
    // step.
    const ModelStep step = model.modelStep();
    layout->addWidget(new Header("waveform", "Get the speech model", step == ModelStep::ready));
    layout->addWidget(makeProse("Quendra turns your voice into text with a speech model that runs on this computer. "
                                "It downloads once, then works without the internet."));
    layout->addWidget(modelCheck(model));
    // This comes in addition to the problem box from modelCheck: the box reports the failure, this
    // line tells the user what going on without the model means.
    if (step == ModelStep::failed)
        layout->addWidget(new Warning("You can continue, but dictation won't work until the speech model is ready."));
    if (model.modelWaitOver())
        layout->addWidget(new Caption("You can continue now. It keeps downloading in the background."));
    layout->addSpacing(4);
    auto* choices = new QWidget;
    auto* list = column(choices, 8);
    auto* heading = new QLabel("Download");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    list->addWidget(heading);
    // Ticked and disabled, with no handler attached: it shows that this download is not optional
    // and never changes the model.
    auto* required = new QCheckBox("Speech model (required)");
    required->setChecked(true);
    required->setEnabled(false);
    list->addWidget(required);
    list->addWidget(indented(new Caption("For dictation. Runs on your computer."), 24));
    auto* voice = new QCheckBox("High-quality reading voice");
    voice->setObjectName("readingVoice");
    // Set before the signal is connected. toggled also fires for changes made in code, so in the
    // opposite order merely building the page with the voice chosen would call setReadingVoice.
    voice->setChecked(model.readingVoice());
    QObject::connect(voice, &QCheckBox::toggled, [&model](bool on) { model.setReadingVoice(on); });
    auto* voiceRow = new QHBoxLayout;
    voiceRow->setSpacing(5);
    voiceRow->addWidget(voice);
    auto* recommended = new QLabel("Recommended");
    recommended->setStyleSheet("color: " + OnboardingColors::styleColor(OnboardingColors::green(*recommended)) +
                               "; font-weight: bold;");
    voiceRow->addWidget(recommended);
    // Takes up the spare width, so the label stays right beside the checkbox.
    voiceRow->addStretch();
    list->addLayout(voiceRow);
    // The size of the pack this computer would download, as Settings and the download name it.
    const int megabytes = ReadingVoice::megabytes(ReadingVoice::englishReadingPack(model.settings()).downloadBytes);
    list->addWidget(indented(new Caption("For Read Aloud: sounds natural, runs on your computer. " +
                                         std::to_string(megabytes) + " MB, downloads in the background."),
                             24));
    layout->addWidget(choices);
}

// Builds the picker, the level meter and a verdict below them. The picker is added before the
// verdict is looked at, so the user can change the device in every case, including when no
// microphone is found.
QWidget* micCheck(OnboardingModel& model) {
    auto* holder = new QWidget;
    auto* layout = column(holder, 8);
    auto* picker = new QComboBox;
    picker->setObjectName("micPicker");
    // Must stay the first entry, because the fallback to index 0 below relies on it.
    picker->addItem("Automatic", "auto");
    for (const auto& device : model.micDevices())
        picker->addItem(QString::fromStdString(device.name), QString::fromStdString(device.id));
    // findData returns -1 when the chosen id is not among the listed devices, for example after a
    // headset was unplugged. The picker then shows "Automatic", but this only affects the display:
    // the model's stored choice is left as it is.
    const int chosen = picker->findData(QString::fromStdString(model.micChoice()));
    picker->setCurrentIndex(chosen < 0 ? 0 : chosen);
    // activated fires when the user picks an entry, not when setCurrentIndex is called, so
    // rebuilding the page does not choose a microphone. The handler may use the picker freely,
    // since the connection ends when the picker is destroyed.
    QObject::connect(picker, &QComboBox::activated, [&model, picker](int index) {
        model.chooseMicrophone(picker->itemData(index).toString().toStdString());
    });
    layout->addWidget(picker);
    auto* meter = new LevelMeter;
    meter->setLevel(model.micLevel());
    layout->addWidget(meter);
    const MicVerdict verdict = model.micVerdict();
    // Handled before micResult is asked, and with the bad tone; the problems that come out of the
    // switch below use the milder warn tone.
    if (verdict == MicVerdict::noDevice) {
        layout->addWidget(new Problem("No microphone found",
                                      "This computer has no microphone connected. Plug in a headset or a USB microphone. "
                                      "This page checks again by itself.",
                                      Problem::Tone::bad));
        return holder;
    }
    const TroubleTexts::MicResult result = TroubleTexts::micResult(verdict, model.micName(), false);
    using Look = TroubleTexts::MicResult::Look;
    switch (result.look) {
    case Look::done: layout->addWidget(new Done(result.title)); break;
    case Look::prompt:
        layout->addWidget(new Working(result.title));
        if (!result.text.empty()) layout->addWidget(new Caption(result.text));
        break;
    // Takes in each look other than done and prompt, so a look added later would appear as a
    // warning until it gets its own case.
    default: layout->addWidget(new Problem(result.title, result.text, Problem::Tone::warn)); break;
    }
    return holder;
}

void microphonePage(OnboardingModel& model, QVBoxLayout* layout) {
    // The tick needs a verdict of heard. Granted access alone does not earn it, since the
    // microphone may still deliver no sound.
    layout->addWidget(new Header("mic.fill", "Let Quendra hear you", model.micVerdict() == MicVerdict::heard));
    layout->addWidget(makeProse("Quendra listens only while you dictate. Your voice becomes text on this computer and is "
                                "never uploaded."));
    switch (model.microphone()) {
    case PermissionState::notAsked:
    // Waiting for an answer shows the same content as not having asked. A missing microphone is
    // reported here too, before access is granted, and the next steps follow it in either case.
    case PermissionState::waiting:
        if (model.micVerdict() == MicVerdict::noDevice)
            layout->addWidget(new Problem("No microphone found",
                                          "This computer has no microphone connected. Plug in a headset or a USB "
                                          "microphone. This page checks again by itself.",
                                          Problem::Tone::bad));
        layout->addWidget(makeNextSteps("When you click Next:", {"Quendra opens the microphone you chose.",
                                                                "Say something to test it."}));
        break;
    case PermissionState::denied:
        layout->addWidget(new Problem("Microphone access is off",
                                      PlatformWords::onLinux("Quendra isn't allowed to use the microphone. Click Open "
                                                             "System Settings, switch on Quendra in the Microphone "
                                                             "list, then come back."),
                                      Problem::Tone::bad));
        break;
    // The picker and the meter exist only in this state, so with access off or undecided the page
    // offers no device choice.
    case PermissionState::granted: layout->addWidget(micCheck(model)); break;
    }
}

void accessibilityPage(OnboardingModel& model, QVBoxLayout* layout) {
    // The pane's name depends on the system version, so it is looked up once and used both in the
    // explanation and in the final line, which keeps the two the same.
    const std::string pane = accessibilityPaneName(guideSystemVersion());
    const PermissionState state = model.accessibility();
    layout->addWidget(new Header("keyboard", "Let Quendra type for you", state == PermissionState::granted));
    layout->addWidget(makeProse("Your system calls this permission " + pane + ". Quendra uses it " +
                                "to notice your hotkey in any app, paste the text where your cursor is, and read the " +
                                "text you select for Command Mode. Nothing leaves your computer."));
    switch (state) {
    case PermissionState::notAsked:
        layout->addWidget(makeNextSteps("When you click Next:",
                                        {PlatformWords::onLinux("Your system shows a notice. Click Open System Settings."),
                                         "Find Quendra in the list and switch it on, like this:"}));
        // The indent of 30 sets the sketch and the caption under the second step, which ends in
        // "like this:" and so needs the sketch directly after it.
        layout->addWidget(indented(makeSettingsRowSketch(), 30));
        layout->addWidget(indented(new Caption("Your system may ask for your password. That's your system confirming "
                                               "the change; Quendra never sees it."),
                                   30));
        break;
    case PermissionState::waiting:
    // A denied permission is treated as one still being waited for: the user can switch it on in
    // the settings at any time, and the page keeps showing where.
    case PermissionState::denied:
        layout->addWidget(new Working(PlatformWords::onLinux("Waiting for you to switch on Quendra in System Settings…")));
        layout->addWidget(makeSettingsRowSketch());
        layout->addWidget(new Caption(PlatformWords::onLinux("The guide next to System Settings shows where, and what to do if "
                                                             "Quendra isn't in the list. This page moves on by itself "
                                                             "once it's on.")));
        break;
    case PermissionState::granted: layout->addWidget(new Done(pane + " allowed.")); break;
    }
}

}  // namespace

// The body belongs to the given parent. Exactly one case runs, and it creates the body's only
// layout with the spacing of that page, which is why column is called inside the cases and not
// once before the switch. A new page needs a case here, as there is no default and the body would
// otherwise stay empty.
QWidget* makeSetupPageBody(OnboardingModel& model, PracticeInputs& inputs, QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName("pageBody");
    switch (model.page()) {
    case SetupPage::welcome: welcome(column(body, 14)); break;
    case SetupPage::model: modelPage(model, column(body, 14)); break;
    case SetupPage::microphone: microphonePage(model, column(body, 12)); break;
    case SetupPage::accessibility: accessibilityPage(model, column(body, 14)); break;
    case SetupPage::startStop: startStopPage(model, inputs, column(body, 10)); break;
    case SetupPage::sending: sendingPage(model, inputs, column(body, 8)); break;
    case SetupPage::wake: wakePage(model, inputs, column(body, 8)); break;
    case SetupPage::done: donePage(model, column(body, 12)); break;
    }
    return body;
}

}  // namespace quendra

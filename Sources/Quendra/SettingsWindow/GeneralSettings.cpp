/*
 * Builds the General page section by section, then keeps it in step with the settings. Controls
 * write straight into the settings; a change of settings requests refresh(), which copies the
 * values back into the widgets. While that runs, refreshing_ stops the check boxes from writing
 * what they are just being shown. Rows are registered under anchor IDs in rows_, through which
 * refresh() finds them again. Services that are not given leave out their part or make a button do
 * nothing.
 */
#include "Sources/Quendra/SettingsWindow/GeneralSettings.hpp"

#include "Platform/AppKit/KeyText.hpp"
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Hotkey/TakenKeys.hpp"
#include "Sources/Quendra/CardWidgets/KeyCap.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/SoundStyleTexts.hpp"
#include "Sources/Quendra/SettingsWindow/BarPositionRow.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/Fold.hpp"
#include "Sources/Quendra/SettingsWindow/ReadAloudSection.hpp"
#include "Sources/Quendra/SettingsWindow/HotkeyPicker.hpp"
#include "Sources/Quendra/SettingsWindow/LocalModelRows.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsDisclosure.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {
namespace {

// The order is that of the segments: index 2 is paragraphs. The picker's callback and refresh()
// both write the count 4 out, so a new level has to be added there too.
constexpr CleanupLevel kLevels[] = {CleanupLevel::literal, CleanupLevel::light, CleanupLevel::paragraphs,
                                    CleanupLevel::smart};
// Must keep the order of the names "Daily", "Weekly" and "Never" in startupSection(), as the box's
// index is used directly here. The count 3 is written out in two places.
constexpr Updater::Frequency kFrequencies[] = {Updater::Frequency::daily, Updater::Frequency::weekly,
                                               Updater::Frequency::never};


QGroupBox* section(const char* header, QWidget* parent) {
    auto* box = new QGroupBox(header, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    return box;
}

// The cast is unchecked: pass only widgets whose layout is a QVBoxLayout, such as the boxes from
// section().
QVBoxLayout* layoutOf(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

// A label over its caption.
QWidget* labelled(const char* title, const char* caption, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel(title, block));
    if (caption) column->addWidget(new Caption(caption, block));
    return block;
}

}  // namespace

// With the window switched off everything is false, whatever the other settings say. With it on,
// the fourth value also needs live text and the fifth speed tracking. The values are given by
// position, so they depend on the order in which the struct declares its fields.
DictationWindowRows DictationWindowRows::enabled(const Settings& settings) {
    const bool shown = settings.showOverlay.get();
    return {shown, shown, shown, shown && settings.liveText.get(), shown && settings.trackSpeed.get()};
}

std::string GeneralSettings::cleanupCaption(CleanupLevel level) {
    switch (level) {
    case CleanupLevel::literal:
        return "Exactly what you said, as Parakeet heard it. No AI and no filler removal. Your dictionary and "
               "snippets still apply.";
    case CleanupLevel::light:
        return "Removes um and uh and tidies spacing and capitals. The AI only steps in when you ask: \u201Cno "
               "wait\u2026\u201D, \u201Cbullet points\u201D.";
    case CleanupLevel::paragraphs:
        return "Light, plus a new line for each paragraph in long dictations: where you change topic (\u201Calso\u201D, "
               "\u201Cone other thing\u201D) and every few sentences. Rules only, so it's instant and never changes "
               "your words.";
    case CleanupLevel::smart:
        return "Light, plus the AI formats lists, steps, emails and long dictations. Slower: about 2 seconds for a "
               "long dictation.";
    }
    // Reached only by a value outside the four levels, which gets an empty caption.
    return {};
}

// refresh() comes last because it uses widgets that the section methods create, many of them
// without a null check. The subscriptions are made after the sections for the same reason: their
// callbacks reach into those widgets.
GeneralSettings::GeneralSettings(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), settings_(services_.settings) {
    auto* page = new QVBoxLayout(this);
    page->addWidget(dictationSection());
    page->addWidget(advancedSection());
    page->addWidget(dictationWindowSection());
    if (services_.readingVoice) {
        readAloud_ = new ReadAloudSection(
            ReadAloudSectionModel(settings_, *services_.readingVoice, services_.speak, services_.chooseVoiceFile),
            settings_,
            services_.highlight, this);
        // The section's own rows join this page's list, so row() finds them by ID like the others.
        rows_.insert(rows_.end(), readAloud_->rows().begin(), readAloud_->rows().end());
        page->addWidget(readAloud_);
    }
    page->addWidget(startupSection());
    if (services_.shortcutSheetLink) {
        // The function may be missing or may return null; either way no link is added. release()
        // hands the widget over to the page, which becomes its parent through the layout.
        if (std::unique_ptr<QWidget> link = services_.shortcutSheetLink()) page->addWidget(link.release());
    }
    page->addStretch();
    settingsChanges_ = settings_.subscribeWillChange([this] { refreshSoon_.request(); }, foundation::Delivery::immediate);
    // A new style plays while the sound row is on screen, however it was chosen.
    styleChanges_ = settings_.soundStyle.subscribe(
        [this](const SoundStyle&) {
            // With sounds switched off the row is hidden, so a new style then stays silent, as it
            // does while the page isn't showing.
            if (soundRow_->isVisible() && services_.previewSound) services_.previewSound();
        },
        foundation::Delivery::immediate);
    refresh();
}

GeneralSettings::~GeneralSettings() = default;

// Wraps the row and returns the wrapper, which is what has to go into the layout. rows_ stores the
// wrapper too, so disabling what row() returns disables everything inside it.
QWidget* GeneralSettings::anchored(const std::string& anchorID, QWidget* row) {
    auto* anchor = new SettingsAnchor(anchorID, services_.highlight, row);
    rows_.emplace_back(anchorID, anchor);
    return anchor;
}

QWidget* GeneralSettings::row(const std::string& anchorID) const {
    for (const auto& [id, widget] : rows_)
        if (id == anchorID) return widget;
    return nullptr;
}

// The search goes through all levels below the row, since the check box sits inside the line
// inside the anchor. It gives null both for an unknown ID and for a row without a check box.
QCheckBox* GeneralSettings::toggle(const std::string& anchorID) const {
    QWidget* found = row(anchorID);
    return found ? found->findChild<QCheckBox*>() : nullptr;
}

// Puts the title and caption left and the check box right, and passes the user's changes to `set`.
// A null caption leaves the title alone. With an empty ID the line is added without an anchor, and
// row() and toggle() can't find it.
QCheckBox* GeneralSettings::addToggle(QVBoxLayout* layout, const std::string& anchorID, const char* title,
                                      const char* caption, std::function<void(bool)> set) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(labelled(title, caption, line), 1);
    auto* box = new QCheckBox(line);
    box->setAccessibleName(title);
    row->addWidget(box, 0, Qt::AlignTop);
    connect(box, &QCheckBox::toggled, this, [this, set = std::move(set)](bool on) {
        // setChecked() in refresh() also sends toggled; without this test each refresh would store
        // the shown values again.
        if (!refreshing_) set(on);
    });
    layout->addWidget(anchorID.empty() ? line : anchored(anchorID, line));
    return box;
}

// The recorder needs both the keyboard and the application center. Without them the picker gets a
// null recorder and there is no recording line, which refresh() allows for.
QWidget* GeneralSettings::dictationSection() {
    QGroupBox* box = section("Dictation", this);
    auto* shortcut = new QWidget;
    auto* line = new QHBoxLayout(shortcut);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(labelled("Dictation Shortcut", kShortcutCaption, shortcut), 1);
    if (services_.keyboard && services_.applicationCenter) {
        Settings& settings = settings_;
        recorder_ = std::make_unique<ShortcutRecorder>(*services_.keyboard, *services_.applicationCenter,
                                                       [&settings](HotkeyChoice choice) { settings.hotkey = choice; });
        recorderChanges_ = recorder_->subscribeChanges([this] { refreshSoon_.request(); });
    }
    // Made after recorder_, as it takes the plain pointer; the page keeps the ownership.
    shortcutPicker_ = new HotkeyPicker(settings_, recorder_.get(), std::nullopt, shortcut);
    line->addWidget(shortcutPicker_, 0, Qt::AlignTop);
    layoutOf(box)->addWidget(anchored("general.shortcut", shortcut));
    if (recorder_) {
        recordingLine_ = new HotkeyRecordingLine(*recorder_, box);
        layoutOf(box)->addWidget(recordingLine_);
    }
    shortcutNote_ = new Caption("", box);
    layoutOf(box)->addWidget(shortcutNote_);
    desktopShortcutNote_ = new Caption("", box);
    desktopShortcutNote_->setVisible(false);
    layoutOf(box)->addWidget(desktopShortcutNote_);
    if (services_.desktopShortcut)
        desktopShortcutChanges_ = services_.desktopShortcut->subscribe([this] { refreshSoon_.request(); });
    takenKeysNote_ = new Caption("", box);
    takenKeysNote_->setVisible(false);
    layoutOf(box)->addWidget(takenKeysNote_);

    auto* cleanup = new QWidget;
    auto* column = new QVBoxLayout(cleanup);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* pickerLine = new QHBoxLayout;
    pickerLine->addWidget(new QLabel("Text Cleanup", cleanup));
    pickerLine->addStretch();
    cleanup_ = new SegmentedControl("Text Cleanup", [this](int index) {
        // The range is tested before kLevels is read, as an index such as -1 would reach outside
        // the array.
        if (index >= 0 && index < 4) settings_.cleanup = kLevels[index];
    });
    std::vector<std::string> titles;
    for (CleanupLevel level : kLevels) titles.emplace_back(title(level));
    cleanup_->setSegments(titles);
    pickerLine->addWidget(cleanup_);
    column->addLayout(pickerLine);
    cleanupCaption_ = new Caption("", cleanup);
    column->addWidget(cleanupCaption_);
    layoutOf(box)->addWidget(anchored("general.cleanup", cleanup));
    localModel_ = new LocalModelRows(settings_, box);
    layoutOf(box)->addWidget(anchored("general.localModel", localModel_));
    return box;
}

// Built by hand instead of with addToggle(), because a key cap stands between the label and the
// check box. It is anchored all the same, so toggle() finds the box by its ID. The whole line sits
// in a fold whose open state is kept in the defaults store.
QWidget* GeneralSettings::advancedSection() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 0, 0, 0);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("Hold Shift with the shortcut to press Return after pasting", line), 1);
    row->addSpacing(8);
    row->addWidget(new KeyCap(std::string(appkit::KeyText::shift), line));
    auto* box = new QCheckBox(line);
    box->setAccessibleName("Hold Shift with the shortcut to press Return after pasting");
    row->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) settings_.shiftSends = on;
    });
    layout->addWidget(anchored("general.shiftReturn", line));
    const SettingsDisclosure fold = SettingsDisclosure::dictation;
    return new Fold(std::string(title(fold)), services_.defaults, std::string(foundation::rawValue(fold)), content,
                    nullptr, this);
}

// The IDs given here are looked up again in refresh(), which uses most of the results unchecked.
// Renaming or removing a row means changing both methods.
QWidget* GeneralSettings::dictationWindowSection() {
    QGroupBox* box = section("Dictation window", this);
    QVBoxLayout* layout = layoutOf(box);
    addToggle(layout, "general.bar", "Show the dictation window", nullptr, [this](bool on) { settings_.showOverlay = on; });
    layout->addWidget(anchored("general.barPosition", new BarPositionRow(settings_)));
    addToggle(layout, "general.micOnBar", "Show microphone info", nullptr, [this](bool on) { settings_.showMicOnBar = on; });
    addToggle(layout, "general.liveText", "Show live text while dictating", "Preview text may change when you finish.",
              [this](bool on) { settings_.liveText = on; });
    addToggle(layout, "general.wordCount", "Show word count", "A small count in the dictation window.",
              [this](bool on) { settings_.showWordCount = on; });
    addToggle(layout, "general.speedOnBar", "Show dictation speed",
              "Your words per minute as you speak, and the final number when you finish. Works with or without the "
              "word count.",
              [this](bool on) { settings_.showSpeedOnBar = on; });
    addToggle(layout, "general.sounds", "Play a sound when dictation starts and stops", nullptr,
              [this](bool on) { settings_.playSounds = on; });

    soundRow_ = new QWidget(box);
    auto* line = new QHBoxLayout(soundRow_);
    line->setContentsMargins(18, 0, 0, 0);
    line->addWidget(new QLabel("Sound", soundRow_));
    soundPicker_ = new QComboBox(soundRow_);
    soundPicker_->setAccessibleName("Sound");
    // Each entry carries its style as item data, so neither reading nor selecting a style depends
    // on the order of the entries.
    for (SoundStyle style : foundation::allCases<SoundStyle>())
        soundPicker_->addItem(QString::fromStdString(soundStyleTitle(style)), static_cast<int>(style));
    // activated comes only from the user, not from setCurrentIndex(), so unlike the check boxes
    // this needs no refreshing_ test.
    connect(soundPicker_, &QComboBox::activated, this, [this](int index) {
        const auto chosen = static_cast<SoundStyle>(soundPicker_->itemData(index).toInt());
        // Picking the style already set writes nothing; the Preview button is the way to hear it
        // again.
        if (chosen != settings_.soundStyle.get()) settings_.soundStyle = chosen;
    });
    line->addWidget(soundPicker_, 1);
    preview_ = new QPushButton("Preview", soundRow_);
    connect(preview_, &QPushButton::clicked, this, [this] {
        if (services_.previewSound) services_.previewSound();
    });
    line->addWidget(preview_);
    layout->addWidget(soundRow_);
    return box;
}

QWidget* GeneralSettings::startupSection() {
    QGroupBox* box = section("Startup and Updates", this);
    QVBoxLayout* layout = layoutOf(box);
    // This switch has no setting behind it and is missing from the list in refresh(), so nothing
    // there brings it up to date.
    QCheckBox* login = addToggle(layout, "general.login", "Ask to open at login",
                                 "When you log in, Quendra asks \u201CStart Quendra?\u201D before starting.",
                                 [this](bool on) {
                                     if (services_.setAskAtLogin) services_.setAskAtLogin(on);
                                 });
    // The switch shows the entry as it is when the page is built, then what the user gave it.
    refreshing_ = true;
    // Without the guard, checking the box here would call setAskAtLogin() merely because the page
    // was built. If the service can't tell, the box starts unchecked.
    login->setChecked(services_.askAtLoginIsOn && services_.askAtLoginIsOn());
    refreshing_ = false;

    auto* updates = new QWidget;
    auto* line = new QHBoxLayout(updates);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel("Check for updates automatically", updates), 1);
    updates_ = new QComboBox(updates);
    updates_->setAccessibleName("Check for updates automatically");
    for (const char* name : {"Daily", "Weekly", "Never"}) updates_->addItem(name);
    connect(updates_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < 3) settings_.updateChecks = kFrequencies[index];
    });
    line->addWidget(updates_);
    layout->addWidget(anchored("general.updates", updates));

    auto* versionLine = new QHBoxLayout;
    version_ = new QLabel(box);
    showVersion();
    // The line is written when drawn and again when a check is answered; it does not tick.
    if (services_.updateChecks.subscribe)
        updateCheckChanges_ = services_.updateChecks.subscribe([this] { showVersion(); });
    versionLine->addWidget(version_, 1);
    auto* checkNow = new QPushButton("Check Now", box);
    checkNow->setObjectName("general.checkNow");
    connect(checkNow, &QPushButton::clicked, this, [this] {
        window()->raise();
        window()->activateWindow();
        if (services_.updateChecks.checkNow) services_.updateChecks.checkNow();
    });
    versionLine->addWidget(checkNow);
    layout->addLayout(versionLine);
    return box;
}

// Version "1.2" without a check gives "You have version 1.2."; if the formatter answers "5 minutes
// ago", then " Last checked 5 minutes ago." follows. When it has no answer the second sentence is
// left out. The present time and the locale are passed in, so a caller can fix both.
std::string GeneralSettings::versionText(const std::string& version,
                                         std::optional<std::chrono::system_clock::time_point> lastChecked,
                                         std::chrono::system_clock::time_point now, const std::string& locale) {
    std::string text = "You have version " + version + ".";
    if (!lastChecked) return text;
    if (auto ago = foundation::formatRelativeToNow(*lastChecked, now, locale)) text += " Last checked " + *ago + ".";
    return text;
}

// The clock is read at each call, so the age shown is the one at that moment. Without a
// lastChecked service only the version is shown.
void GeneralSettings::showVersion() {
    const auto last = services_.updateChecks.lastChecked ? services_.updateChecks.lastChecked() : std::nullopt;
    version_->setText(QString::fromStdString(versionText(services_.version, last, std::chrono::system_clock::now(),
                                                         foundation::currentFormattingLocale())));
}

// Copies settings and service states into the widgets. refreshing_ has to be true for the whole
// run and false at its end: an early return in between would leave the check boxes unable to store
// anything.
void GeneralSettings::refresh() {
    refreshing_ = true;
    // Under the picker: the recording line while recording, else the shortcut's note if any.
    const bool recording = recorder_ && recorder_->recording();
    if (recordingLine_) recordingLine_->setVisible(recording);
    const std::optional<std::string> note = settings_.hotkey.get().caveat();
    shortcutNote_->setTextValue(note.value_or(""));
    // While recording, the recording line takes this place, so the note gives way even if there is
    // one.
    shortcutNote_->setVisible(!recording && note.has_value());
    const auto desktopNote = services_.desktopShortcut ? services_.desktopShortcut->note() : std::nullopt;
    desktopShortcutNote_->setTextValue(desktopNote.value_or(""));
    desktopShortcutNote_->setVisible(desktopNote.has_value());
    // The desktop's taken keys are asked for only when the shortcut differs from the one last
    // asked about, not at each refresh. As long as none was asked about, the empty value differs
    // from any shortcut, so the first refresh asks.
    if (services_.keyboard && takenKeysAskedFor_ != settings_.hotkey.get()) {
        takenKeysAskedFor_ = settings_.hotkey.get();
        const auto taken = takenKeysNotice(takenGlobalKeys(*services_.keyboard, *takenKeysAskedFor_));
        takenKeysNote_->setTextValue(taken.value_or(""));
        takenKeysNote_->setVisible(taken.has_value());
    }

    const CleanupLevel level = settings_.cleanup.get();
    for (int i = 0; i < 4; ++i)
        if (kLevels[i] == level) cleanup_->setSelected(i);
    cleanupCaption_->setTextValue(cleanupCaption(level));
    localModel_->refresh();

    const std::pair<const char*, bool> switches[] = {
        {"general.bar", settings_.showOverlay.get()},      {"general.micOnBar", settings_.showMicOnBar.get()},
        {"general.liveText", settings_.liveText.get()},    {"general.wordCount", settings_.showWordCount.get()},
        {"general.speedOnBar", settings_.showSpeedOnBar.get()}, {"general.sounds", settings_.playSounds.get()},
    };
    // No null check here: each ID in the list needs a row with a check box, made in
    // dictationWindowSection().
    for (const auto& [id, on] : switches) toggle(id)->setChecked(on);
    if (QCheckBox* shift = toggle("general.shiftReturn")) shift->setChecked(settings_.shiftSends.get());

    // Rows that don't apply are greyed, not hidden, and the switches among them go on showing
    // their stored value.
    const DictationWindowRows enabled = DictationWindowRows::enabled(settings_);
    row("general.barPosition")->setEnabled(enabled.position);
    row("general.micOnBar")->setEnabled(enabled.micInfo);
    row("general.liveText")->setEnabled(enabled.liveText);
    row("general.wordCount")->setEnabled(enabled.wordCount);
    row("general.speedOnBar")->setEnabled(enabled.speed);

    soundRow_->setVisible(settings_.playSounds.get());
    // findData() gives -1 for a style without an entry, which leaves the box with nothing
    // selected.
    soundPicker_->setCurrentIndex(soundPicker_->findData(static_cast<int>(settings_.soundStyle.get())));
    // Setting the index from here doesn't send activated, so the frequency isn't written back.
    for (int i = 0; i < 3; ++i)
        if (kFrequencies[i] == settings_.updateChecks.get()) updates_->setCurrentIndex(i);
    refreshing_ = false;
}

}  // namespace quendra

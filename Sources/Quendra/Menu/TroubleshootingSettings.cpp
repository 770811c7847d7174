/*
 * Gathers the settings, the router, the audio hardware and the model's files into what the page
 * draws, and carries out its clicks. It stores little itself: the permission, whether a test runs
 * and whether the files were found; the getters work out the rest when asked. Changes from any
 * source end in changed(), which tells the observers at once to read again. appeared() starts the
 * timer whose refresh() polls what would otherwise go unnoticed.
 */
#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/ShareableLog.hpp"
#include "Sources/Quendra/Capture/MicRoute.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

TroubleshootingSettings::TroubleshootingSettings(Services services)
    : services_(std::move(services)),
      micTest_(services_.hardware, services_.dispatcher, services_.defaults),
      permission_(systemPermission()) {
    // Takes any arguments, so one lambda fits sources that pass a value and sources that pass
    // none.
    auto redraw = [this](auto&&...) { changed(); };
    subscriptions_.push_back(micTest_.subscribeChanges(redraw));
    subscriptions_.push_back(services_.router.subscribeChanges(redraw));
    subscriptions_.push_back(services_.settings.modelStatus.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.logDictatedText.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.listenTest.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.microphoneUID.subscribe(
        [this](const std::string& uid) {
            // chooseMicrophone() only writes the setting; the restart happens here, so a choice
            // made elsewhere in the application moves a running test too.
            if (testing_) micTest_.start(uid);
            changed();
        },
        foundation::Delivery::immediate));
    // There is no filter on which window closes. Without a running test stopTest() returns at
    // once, so the news is harmless then.
    windowWillClose_ = services_.applicationCenter.addObserver(appkit::windowWillCloseNotification,
                                                              [this](const foundation::Notification&) { stopTest(); });
}

TroubleshootingSettings::~TroubleshootingSettings() {
    // The timer goes first, so no refresh() can follow once the test is stopped.
    timer_.invalidate();
    micTest_.stop();
}

foundation::Subscription TroubleshootingSettings::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

PermissionState TroubleshootingSettings::systemPermission() const {
    return permissionState(services_.hardware.microphoneAuthorization());
}

void TroubleshootingSettings::appeared() {
    // Looks right away instead of leaving the row without an answer until the first tick.
    modelOnDisk_ = services_.modelOnDisk();
    micTest_.refreshDevices();
    // Invalidated in the destructor, so it never outlives the page.
    if (!timer_.isValid()) timer_ = services_.dispatcher.mainLoop().scheduleRepeating(0.5, [this] { refresh(); });
    changed();
}

// Ends the test but leaves the timer running, which is why appeared() checks for a valid timer
// before it schedules one.
void TroubleshootingSettings::disappeared() { stopTest(); }

void TroubleshootingSettings::refresh() {
    // While the user is being asked, only the answer may end the waiting state; a reading taken in
    // between would overwrite it.
    if (permission_ != PermissionState::waiting) permission_ = systemPermission();
    // Comes before the device listing, so the tick that ends a test also lists the devices again.
    // With ticks every 0.5 s a test can run slightly past the limit: one at 29.8 s goes on and
    // stops at 30.3 s.
    if (testing_ && micTest_.seconds() >= testLimitSeconds) stopTest();
    if (!testing_) micTest_.refreshDevices();
    // Stops looking once the files were found or the model is ready. Both "not looked yet" and
    // "not there" lead to another look.
    if (services_.settings.modelStatus.get().kind != ModelStatus::Kind::ready && modelOnDisk_ != true)
        modelOnDisk_ = services_.modelOnDisk();
    changed();
}

void TroubleshootingSettings::askForMicrophone() {
    permission_ = PermissionState::waiting;
    changed();
    // The answer sets the permission directly, so the rows change without waiting for a tick.
    services_.hardware.requestMicrophoneAccess([this](bool granted) {
        permission_ = granted ? PermissionState::granted : PermissionState::denied;
        changed();
    });
}

void TroubleshootingSettings::openSystemSettings() {
    if (services_.openPermissionGuide) services_.openPermissionGuide();
}

void TroubleshootingSettings::startTest() {
    // Set before the start, so an observer told of a change by the test already gets the check
    // rows.
    testing_ = true;
    micTest_.start(services_.settings.microphoneUID.get());
}

void TroubleshootingSettings::stopTest() {
    if (!testing_) return;
    // Cleared before the stop for the same reason: an observer told during it no longer sees a
    // running test.
    testing_ = false;
    micTest_.stop();
}

void TroubleshootingSettings::chooseMicrophone(const std::string& uid) { services_.settings.microphoneUID = uid; }

void TroubleshootingSettings::tryAgain() { retrySpeechModel(); }

void TroubleshootingSettings::openLog() { services_.workspace.open(AppLog::shareableCopy().string()); }
void TroubleshootingSettings::openFullLog() { services_.workspace.open(AppLog::logURL().string()); }

void TroubleshootingSettings::runSetupAgain() {
    if (services_.runSetup) services_.runSetup();
}

std::optional<TroubleshootingSettings::Notice> TroubleshootingSettings::micNotice() const {
    const MicRouter& router = services_.router;
    MicRouter::WakeState wake;
    wake.listening = services_.settings.listenTestActive();
    wake.power = router.power();
    const bool wakeMissing = MicRouter::wakeMicMissing(wake);
    const bool lidClosed = router.lidClosed();
    // A closed lid alone is no reason for a notice while the router still has a dictation
    // microphone, such as a headset. If the wake word lacks a microphone and the lid is closed,
    // the title speaks of the wake word and the text of the lid.
    if (!wakeMissing && !(lidClosed && !router.dictation())) return std::nullopt;
    return Notice{wakeMissing ? TroubleshootingTexts::wakePausedTitle : TroubleshootingTexts::lidClosedTitle,
                  lidClosed ? TroubleshootingTexts::lidClosedNoticeText : router.noMicText()};
}

TroubleshootingSettings::MicRows TroubleshootingSettings::micRows() const {
    // The permission outranks a running test: if access is withdrawn during one, the denied rows
    // replace the check.
    switch (permission_) {
    case PermissionState::notAsked:
    case PermissionState::waiting: return MicRows::allow;
    case PermissionState::denied: return MicRows::denied;
    case PermissionState::granted: break;
    }
    if (testing_) return MicRows::check;
    return micTest_.devices().empty() ? MicRows::noMicrophone : MicRows::testRow;
}

MicVerdict TroubleshootingSettings::verdict() const {
    return decideMicVerdict(micTest_.devices(), permission_, micTest_.levels(), micTest_.anySound(),
                            micTest_.seconds());
}

std::string TroubleshootingSettings::micName() const { return micTest_.deviceName(choice()); }

// True when the closed lid explains the silence: the router isn't dictating through headphones and
// the microphone under test is the built-in one.
bool TroubleshootingSettings::lidSilencesTestedMicrophone() const {
    if (!isLidClosed(services_.hardware)) return false;
    const auto& dictation = services_.router.dictation();
    if (dictation && MicKindClassify::classify(*dictation) == MicKind::headphones) return false;
    const std::string name = micName();
    // Matched by name, the form in which micName() gives the choice. The first input with that
    // name decides, and no match counts as no.
    for (const auto& input : inputDevices(services_.hardware))
        if (input.name == name) return MicKindClassify::classify(input) == MicKind::builtIn;
    return false;
}

TroubleshootingTexts::MicResult TroubleshootingSettings::micResult() const {
    const MicVerdict current = verdict();
    // The lid is looked at only for a silent verdict, so a microphone that hears something is
    // never blamed on it.
    return TroubleshootingTexts::micResult(current, micName(),
                                           current == MicVerdict::silent && lidSilencesTestedMicrophone());
}

ModelStep TroubleshootingSettings::modelStep() const {
    // Before the first look the files' state is empty rather than false, and it is passed on as
    // such.
    return decideModelStep(services_.settings.modelStatus.get(), modelOnDisk_);
}

std::string TroubleshootingSettings::modelDownloadSize() const {
    return services_.settings.modelStatus.get().downloadSize;
}

std::optional<ModelDownload> TroubleshootingSettings::modelDownload() const {
    return services_.settings.modelStatus.get().download;
}

std::string TroubleshootingSettings::choice() const { return services_.settings.microphoneUID.get(); }

std::vector<MicrophoneSettings::Choice> TroubleshootingSettings::microphoneChoices() const {
    return MicrophoneSettings::micChoices(micTest_.devices(), choice());
}

std::string TroubleshootingSettings::fullLogCaption() const {
    return TroubleshootingTexts::fullLogCaption(services_.settings.logDictatedText.get());
}

}  // namespace quendra

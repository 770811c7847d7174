/*
 * Drives the setup window: it holds the current page, the permission states, the practice results
 * and the wait for the model, and calls changed() when the window should redraw. Moving between
 * pages goes through goTo(), whose pageShown() starts or stops what the new page needs, such as
 * the microphone test. While the window is shown, a repeating refresh() polls permissions and the
 * clock, and delivered() hears of finished dictations through a notification. With a preview, the
 * timers and observers are not set up and next() does nothing.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"
#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// A null result counts as false, so a flag has to be both present and true to have an effect.
bool flag(const foundation::Notification& notification, const char* key) {
    const bool* value = notification.value<bool>(key);
    return value && *value;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// permission initialisers read preview_ and services_, and micTest_ reads services_, so those two
// must be declared earlier.
OnboardingModel::OnboardingModel(Services services, SetupFlow flow, std::function<void()> close,
                                 std::optional<SetupPreview> preview)
    : services_(std::move(services)),
      preview_(std::move(preview)),
      flow_(flow),
      close_(std::move(close)),
      microphone_(preview_ ? preview_->permission : systemMicrophone()),
      accessibility_(preview_ ? preview_->permission
                     : services_.grants.isProcessTrusted() ? PermissionState::granted
                                                            : PermissionState::notAsked),
      micTest_(services_.hardware, services_.dispatcher, services_.defaults) {
    // Both start at the same instant, so secondsOnModelPage() is 0 until refresh() moves now_ on.
    now_ = modelPageSince_ = services_.dispatcher.clock().now();
    if (preview_) {
        // Every page of the flow, the preview's page and practice; nothing observed.
        pages_ = setupPages(flow_, false);
        page_ = preview_->page;
        practice_ = preview_->practice;
        return;
    }
    // Worked out once, from the permission as it stands now. A grant made later doesn't change the
    // list, so back() and skip() keep walking the same pages.
    pages_ = setupPages(flow_, accessibility_ == PermissionState::granted);
    page_ = pages_.front();
    if (services_.keyboard) {
        Settings& settings = services_.settings;
        recorder_ = std::make_unique<ShortcutRecorder>(*services_.keyboard, services_.application.notificationCenter(),
                                                       [&settings](HotkeyChoice choice) { settings.hotkey = choice; });
        subscriptions_.push_back(recorder_->subscribeChanges([this] { changed(); }));
        // The two lambdas look at windows_ when they are called, not now, so its functions may be
        // filled in after construction. Until then both answers are false.
        wrongKey_ = std::make_unique<WrongKeyWatcher>(
            *services_.keyboard, services_.dispatcher.mainLoop(), services_.settings,
            WrongKeyWatcher::Windows{[this] { return windows_.setupWindowIsKey && windows_.setupWindowIsKey(); },
                                     [this] { return windows_.textFieldHasFocus && windows_.textFieldHasFocus(); }});
        subscriptions_.push_back(wrongKey_->subscribeChanges([this] { changed(); }));
        // Another window taking the keyboard ends a wrong-key hint.
        resignKeyToken_ = services_.application.notificationCenter().addObserver(
            appkit::windowDidResignKeyNotification, [this](const foundation::Notification&) { wrongKey_->clearHint(); });
    }
    subscriptions_.push_back(micTest_.subscribeChanges([this] { changed(); }));
    if (services_.desktopShortcut) subscriptions_.push_back(services_.desktopShortcut->subscribe([this] { changed(); }));
    // The generic parameter lets one lambda serve settings of different value types; the value
    // itself is ignored because the getters read it again.
    auto redraw = [this](auto&&) { changed(); };
    subscriptions_.push_back(services_.settings.modelStatus.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.hotkey.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.sendPhrase.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.wakePhrase.subscribe(redraw, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.settings.listenTest.subscribe(redraw, foundation::Delivery::immediate));
    // chooseMicrophone() only writes the setting. A running test is moved to the new device here,
    // so a choice made outside this window is followed too.
    subscriptions_.push_back(services_.settings.microphoneUID.subscribe(
        [this](const std::string& uid) {
            if (micTest_.running()) micTest_.start(uid);
            changed();
        },
        foundation::Delivery::immediate));
    deliveredToken_ = services_.center.addObserver(dictationDeliveredNotification,
                                                   [this](const foundation::Notification& n) { delivered(n); });
}

// The timer callbacks hold a bare this, so none of them may fire once the model is gone.
OnboardingModel::~OnboardingModel() {
    timer_.invalidate();
    advance_.invalidate();
    returnUnlit_.invalidate();
    focusSoon_.invalidate();
    untypedPracticeExpiry_.invalidate();
    micTest_.stop();
}

foundation::Subscription OnboardingModel::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

foundation::Subscription OnboardingModel::subscribeFocus(std::function<void(const PracticeField&)> observer) {
    return focusChanges_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

PermissionState OnboardingModel::systemMicrophone() const {
    return permissionState(services_.grants.microphoneAuthorization());
}

// The validity test keeps a repeated call from scheduling a second refresh timer. pageShown() runs
// each time, because disappeared() has stopped the helpers of the page that is still current.
void OnboardingModel::appeared() {
    if (preview_) return;
    if (!timer_.isValid())
        timer_ = services_.dispatcher.mainLoop().scheduleRepeating(refreshSeconds, [this] { refresh(); });
    pageShown();
}

// Stops the work that needs a visible window but keeps the page, the practice results and the
// subscriptions, so appeared() can go on from the same place. The timers for the lit Return key
// and the pending practice are left to run out, which only clears their short-lived state.
void OnboardingModel::disappeared() {
    if (preview_) return;
    if (services_.guide) services_.guide->close();
    timer_.invalidate();
    advance_.invalidate();
    focusSoon_.invalidate();
    micTest_.stop();
    if (wrongKey_) wrongKey_->stop();
    if (recorder_) recorder_->stop();
}

void OnboardingModel::refresh() {
    if (preview_) return;
    // Only a change of what the window shows redraws it, so the practice boxes keep the keyboard.
    const bool enabledBefore = mainButtonEnabled(), waitOverBefore = modelWaitOver();
    const PermissionState microphoneBefore = microphone_, accessibilityBefore = accessibility_;
    // The wait results above must be read before this line. They depend on now_, and once it has
    // moved the step past the end of the wait could no longer be noticed.
    now_ = services_.dispatcher.clock().now();
    if (page_ == SetupPage::microphone && !micTest_.running()) micTest_.refreshDevices();
    PermissionGuide* guide = services_.guide;
    // An open guide for the pane just granted is told of the grant, and one for another pane is
    // closed. A guide without a model is left alone.
    auto handGrantToGuide = [guide](SystemSettingsPane pane) {
        if (!guide || !guide->model()) return;
        if (guide->model()->pane() == pane) guide->update(true);
        else guide->close();
    };
    // Only settled answers are polled. While the state is waiting, the callback in next() brings
    // the answer, and notAsked stays until the user presses the button. Polling works both ways:
    // access that goes from granted to denied ends the test through syncMicTest().
    if (microphone_ == PermissionState::denied || microphone_ == PermissionState::granted) {
        const PermissionState now = systemMicrophone();
        if (now != microphone_) {
            microphone_ = now;
            if (now == PermissionState::granted && page_ == SetupPage::microphone) {
                handGrantToGuide(SystemSettingsPane::microphone);
                services_.application.activate();
            }
            syncMicTest();
        }
    }
    // The prompt gives no answer back, so the grant is found by polling. Granted is final for this
    // model: the check isn't made again, and the notification is posted from here at most once.
    if (accessibility_ != PermissionState::granted && services_.grants.isProcessTrusted()) {
        accessibility_ = PermissionState::granted;
        services_.center.post(accessibilityGrantedNotification);
        if (page_ == SetupPage::accessibility) {
            handGrantToGuide(SystemSettingsPane::accessibility);
            services_.application.activate();
            advance(grantAdvanceSeconds);
        }
    }
    if (enabledBefore != mainButtonEnabled() || waitOverBefore != modelWaitOver() ||
        microphoneBefore != microphone_ || accessibilityBefore != accessibility_)
        changed();
}

// Without the early return, choosing the current page again would run pageShown(), which restarts
// the model page's wait and moves the keyboard focus.
void OnboardingModel::goTo(SetupPage page) {
    if (page == page_) return;
    page_ = page;
    pageShown();
}

void OnboardingModel::back() {
    if (auto before = pageBefore(pages_, page_)) goTo(*before);
}

// Moves on without the checks in next(). With no page after this one it does nothing, so a timed
// advance on the last page doesn't finish the flow.
void OnboardingModel::skip() {
    if (auto after = pageAfter(pages_, page_)) goTo(*after);
}

void OnboardingModel::advance(double afterSeconds) {
    // Acts on the page shown when it fires.
    advance_ = services_.dispatcher.mainLoop().postAfter(afterSeconds, [this] { skip(); });
}

// One button whose effect depends on the page. A permission that hasn't been asked for is asked
// for and the page stays; the last page finishes; otherwise the next page is shown. Once the state
// is waiting or denied, another press goes on without the permission.
void OnboardingModel::next() {
    if (preview_ || !mainButtonEnabled()) return;
    if (page_ == SetupPage::accessibility && accessibility_ == PermissionState::notAsked) {
        // Set before asking, so that a second press moves on instead of asking twice. refresh()
        // later turns waiting into granted.
        accessibility_ = PermissionState::waiting;
        changed();
        if (services_.guide) services_.guide->askForAccessibility();
        else services_.grants.promptForAccessibility();
        return;
    }
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::notAsked) {
        microphone_ = PermissionState::waiting;
        changed();
        services_.grants.requestMicrophoneAccess([this](bool granted) {
            microphone_ = granted ? PermissionState::granted : PermissionState::denied;
            syncMicTest();
            changed();
        });
        return;
    }
    if (isLastPage()) {
        finish();
        return;
    }
    // Comes after the last-page test, so a model page that ends the flow leaves this to finish().
    if (page_ == SetupPage::model) applyReadingVoice();
    skip();
}

void OnboardingModel::openSystemSettings() {
    if (!services_.guide) return;
    if (page_ == SetupPage::microphone) services_.guide->show(SystemSettingsPane::microphone);
    if (page_ == SetupPage::accessibility) services_.guide->show(SystemSettingsPane::accessibility);
}

// No value means no button. The accessibility page offers it already while waiting, the microphone
// page only after a denial.
std::optional<std::string> OnboardingModel::openSettingsButton() const {
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::denied)
        return PlatformWords::onLinux("Open System Settings");
    if (page_ == SetupPage::accessibility &&
        (accessibility_ == PermissionState::waiting || accessibility_ == PermissionState::denied))
        return PlatformWords::onLinux("Open System Settings Again");
    return std::nullopt;
}

bool OnboardingModel::readingVoice() const { return services_.settings.readingVoiceAtSetup.get(); }

void OnboardingModel::setReadingVoice(bool on) {
    if (preview_) return;
    services_.settings.readingVoiceAtSetup = on;
    appLog(std::string("setup: reading voice ") + (on ? "ticked" : "unticked"));
    // Until the choice has been applied once, changing it only stores the setting, which
    // applyReadingVoice() reads later. After that each change is passed on at once.
    if (readingVoiceApplied_ && services_.applyReadingVoice) services_.applyReadingVoice(on);
    changed();
}

void OnboardingModel::applyReadingVoice() {
    if (flow_ != SetupFlow::setup) return;
    // Set even when there is no function to call, so finish() doesn't try a second time.
    readingVoiceApplied_ = true;
    if (services_.applyReadingVoice) services_.applyReadingVoice(readingVoice());
}

void OnboardingModel::chooseMicrophone(const std::string& uid) {
    if (!preview_) services_.settings.microphoneUID = uid;
}

// Credits a practice only when the text really changes while a delivery is pending. For example, a
// hands-free delivery sets untypedPractice_ to true, and the next different text ticks tapped
// rather than held. The same text again, or typing with nothing pending, ticks neither.
void OnboardingModel::setStartStopText(std::string text) {
    // Compared before the move, which leaves the content of text unspecified.
    const bool changedText = text != practice_.startStopText;
    practice_.startStopText = std::move(text);
    if (!changedText || !untypedPractice_) return;
    (*untypedPractice_ ? practice_.tapped : practice_.held) = true;
    untypedPractice_.reset();
    untypedPracticeExpiry_.invalidate();
    changed();
}

// A draft of nothing but whitespace is neither sent nor cleared.
void OnboardingModel::sendDraft() {
    const std::string text = unicode::trimmedWhitespace(practice_.draft);
    if (text.empty()) return;
    practice_.messages.push_back(text);
    practice_.draft.clear();
    // A message sent by phrase and one sent by hand both arrive here, so time tells them apart: it
    // counts as the phrase if delivered() noted one less than phraseSendWindowSeconds ago. Once
    // earned, sentByPhrase stays true, while the note follows the latest message.
    const double since = std::chrono::duration<double>(services_.dispatcher.clock().now() - lastPhraseSend_).count();
    if (since < phraseSendWindowSeconds) {
        practice_.sentByPhrase = true;
        practice_.note = Practice::SendNote::sentByPhrase;
    } else {
        practice_.note = Practice::SendNote::sentByHand;
    }
    changed();
}

std::string OnboardingModel::offeredSendPhrase() const {
    return SetupTexts::offeredSendPhrase(CommandWord::current(services_.defaults));
}

void OnboardingModel::useOfferedSendPhrase() {
    if (preview_) return;
    // The redraw comes from the sendPhrase subscription made in the constructor, so changed()
    // isn't called here.
    services_.settings.sendPhrase = offeredSendPhrase();
    appLog("send phrase set from setup");
}

void OnboardingModel::setListening(bool on) {
    if (preview_) return;
    services_.settings.listenTest = on;
    appLog(std::string("wake phrase listening ") + (on ? "on" : "off") + " (setup page)");
}

// The tour and the tips only log and close, so repeating them touches neither the login item nor
// the onboarded setting.
void OnboardingModel::finish() {
    if (flow_ != SetupFlow::setup) {
        appLog(std::string(flow_ == SetupFlow::tour ? "quick tour" : "tips") + " finished");
    } else {
        Settings& settings = services_.settings;
        if (askAtLogin_ != LoginPrompt::isOn(services_.loginItem))
            LoginPrompt::setAskAtLogin(services_.loginItem, askAtLogin_);
        // Catches a model page that was passed with skip() instead of next().
        if (!readingVoiceApplied_) applyReadingVoice();
        settings.onboarded = true;
        // Both permissions are asked for afresh, because microphone_ and accessibility_ can lag
        // behind the system by up to one refresh or more.
        const bool mic = systemMicrophone() == PermissionState::granted;
        const bool ax = services_.grants.isProcessTrusted();
        appLog(std::string("setup finished (mic=") + boolText(mic) + " ax=" + boolText(ax) +
               " basics: held=" + boolText(practice_.held) + " tapped=" + boolText(practice_.tapped) +
               " sent=" + boolText(practice_.sentByPhrase) + " wake=" + boolText(practice_.wakeTried) +
               " listening=" + boolText(settings.listenTest.get()) + ")");
        services_.center.post(showNoticeNotification,
                              {{noticeTextKey, "Setup finished. Hold " + settings.hotkey.get().compactName() +
                                                   " in any app."}});
    }
    // Kept last, so no member is used after the callback has closed the window.
    if (close_) close_();
}

// Brings the helpers into line with page_. Both goTo() and appeared() call it, so each step has to
// bear being repeated on the same page.
void OnboardingModel::pageShown() {
    if (preview_) return;
    // Drops a focus change still pending for the page just left, which would otherwise send the
    // keyboard to a box no longer shown.
    focusSoon_.invalidate();
    std::optional<PracticeField> field;
    if (page_ == SetupPage::startStop) field = PracticeField::startStop;
    if (page_ == SetupPage::sending) field = PracticeField::chat;
    if (page_ == SetupPage::wake) field = PracticeField::wake;
    if (field)
        focusSoon_ = services_.dispatcher.mainLoop().postAfter(focusDelaySeconds,
                                                               [this, field] { focusChanges_.notify(*field); });
    if (wrongKey_) {
        if (page_ == SetupPage::startStop) wrongKey_->start();
        else wrongKey_->stop();
    }
    syncMicTest();
    // Each showing of the model page starts the wait again from 0 seconds, also when the user
    // comes back to it. The disk is asked once per showing rather than on each tick, and nullopt
    // means there was no function to ask.
    if (page_ == SetupPage::model) {
        now_ = modelPageSince_ = services_.dispatcher.clock().now();
        modelOnDisk_ = services_.modelOnDisk ? std::optional<bool>(services_.modelOnDisk()) : std::nullopt;
    }
    changed();
}

// Decides from page_ and microphone_ whether the test should run, so it has to be called after
// either changes. A test already running isn't started again, so repeated calls don't interrupt
// it.
void OnboardingModel::syncMicTest() {
    if (preview_) return;
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::granted) {
        if (!micTest_.running()) micTest_.start(services_.settings.microphoneUID.get());
        return;
    }
    micTest_.stop();
    // The verdict and the device list read micTest_.devices() even while no test runs.
    if (page_ == SetupPage::microphone) micTest_.refreshDevices();
}

// Credits only the page being shown: a wake-phrase delivery counts for nothing on the start and
// stop page, and on the wake page nothing else counts.
void OnboardingModel::delivered(const foundation::Notification& notification) {
    const bool handsFree = flag(notification, "handsFree"), sent = flag(notification, "sent"),
               wake = flag(notification, "wake");
    switch (page_) {
    case SetupPage::startStop:
        if (wake) return;
        if (wrongKey_) wrongKey_->clearHint();
        // Told before the text is pasted: the task waits for the box to receive it.
        untypedPractice_ = handsFree;
        // If no text reaches the box in time, the pending practice is dropped, so that later
        // typing by hand isn't credited as dictation.
        untypedPracticeExpiry_ = services_.dispatcher.mainLoop().postAfter(practiceTextSeconds,
                                                                           [this] { untypedPractice_.reset(); });
        // No redraw yet, as nothing has been credited; setStartStopText() calls changed() when the
        // text arrives.
        return;
    case SetupPage::sending:
        if (!sent) {
            practice_.note = Practice::SendNote::pastedNotSent;
            break;
        }
        lastPhraseSend_ = services_.dispatcher.clock().now();
        // The changed() after the switch shows the key lit. The timer fires long after that call,
        // so it needs a redraw of its own.
        returnLit_ = true;
        returnUnlit_ = services_.dispatcher.mainLoop().postAfter(returnLitSeconds, [this] {
            returnLit_ = false;
            changed();
        });
        break;
    case SetupPage::wake:
        if (!wake) return;
        practice_.wakeTried = true;
        break;
    default: return;
    }
    changed();
}

// Measured up to now_ rather than the live clock, so the button and the wait message agree with
// each other between two refreshes.
double OnboardingModel::secondsOnModelPage() const {
    return std::chrono::duration<double>(now_ - modelPageSince_).count();
}

// A preview without a model status of its own falls back to the one in the settings, as the two
// download getters below also do.
ModelStep OnboardingModel::modelStep() const {
    if (preview_)
        return decideModelStep(preview_->model.value_or(services_.settings.modelStatus.get()), preview_->modelOnDisk);
    return decideModelStep(services_.settings.modelStatus.get(), modelOnDisk_);
}

std::string OnboardingModel::modelDownloadSize() const {
    if (preview_ && preview_->model) return preview_->model->downloadSize;
    return services_.settings.modelStatus.get().downloadSize;
}

std::optional<ModelDownload> OnboardingModel::modelDownload() const {
    if (preview_ && preview_->model) return preview_->model->download;
    return services_.settings.modelStatus.get().download;
}

// True only while the model is neither ready nor failed, and from exactly modelWaitSeconds
// onwards. It doesn't test page_, so the answer has meaning only on the model page, where
// pageShown() restarts the count.
bool OnboardingModel::modelWaitOver() const {
    const ModelStep step = modelStep();
    return step != ModelStep::ready && step != ModelStep::failed && secondsOnModelPage() >= modelWaitSeconds;
}

// Only the model page can hold the button back, and only until the model is ready, has failed or
// has used up the wait, so a slow download doesn't block setup. In a preview, passing time doesn't
// enable it.
bool OnboardingModel::mainButtonEnabled() const {
    if (page_ != SetupPage::model) return true;
    const ModelStep step = modelStep();
    if (step == ModelStep::ready || step == ModelStep::failed) return true;
    return !preview_ && secondsOnModelPage() >= modelWaitSeconds;
}

// Preview and live values go through the same decision. microphone_ serves both, since the
// constructor already took it from the preview.
MicVerdict OnboardingModel::micVerdict() const {
    if (preview_) {
        const MicPreview& mic = preview_->mic;
        return decideMicVerdict(mic.devices, microphone_, mic.levels, mic.anySound, mic.seconds);
    }
    return decideMicVerdict(micTest_.devices(), microphone_, micTest_.levels(), micTest_.anySound(),
                            micTest_.seconds());
}

// In a preview an unknown uid falls back to the first device: with ids "a" and "b" and uid "c",
// the name of "a" is returned. An empty list gives the general phrase.
std::string OnboardingModel::micName() const {
    if (!preview_) return micTest_.deviceName(services_.settings.microphoneUID.get());
    const auto& devices = preview_->mic.devices;
    for (const auto& device : devices)
        if (device.id == preview_->mic.uid) return device.name;
    return devices.empty() ? "Your microphone" : devices.front().name;
}

const std::vector<Microphone>& OnboardingModel::micDevices() const {
    return preview_ ? preview_->mic.devices : micTest_.devices();
}

std::string OnboardingModel::micChoice() const { return preview_ ? preview_->mic.uid : micTest_.uid(); }

float OnboardingModel::micLevel() const { return preview_ ? preview_->mic.level : micTest_.level(); }

// Read from the settings even in a preview, unlike the two phrases below.
const HotkeyChoice& OnboardingModel::hotkey() const { return services_.settings.hotkey.get(); }

std::string OnboardingModel::sendPhrase() const {
    return preview_ ? preview_->send : services_.settings.sendPhrase.get();
}

std::string OnboardingModel::wakePhrase() const {
    return preview_ ? preview_->wake : services_.settings.wakePhrase.get();
}

// A reason is asked for only while listening is on; when it is off there is nothing to pause.
std::optional<std::string> OnboardingModel::wakePaused() const {
    if (preview_) return preview_->wakePaused;
    if (!listening() || !services_.wakePausedReason) return std::nullopt;
    return services_.wakePausedReason();
}

bool OnboardingModel::listening() const { return preview_ ? preview_->powerOn : services_.settings.listenTest.get(); }

std::optional<std::string> OnboardingModel::desktopShortcutNote() const {
    if (preview_ || !services_.desktopShortcut) return std::nullopt;
    return services_.desktopShortcut->note();
}

std::optional<std::string> OnboardingModel::wrongKeyHint() const {
    if (preview_) return preview_->wrongKey;
    // The watcher exists only if a keyboard service was given at construction.
    return wrongKey_ ? wrongKey_->hint() : std::nullopt;
}

std::optional<std::string> OnboardingModel::practiceWarning() const {
    if (preview_) return std::nullopt;
    // Off only if the stored state and a fresh check both say so, which lets a grant made since
    // the last refresh remove the warning at once.
    const bool accessibilityOff = accessibility_ != PermissionState::granted && !services_.grants.isProcessTrusted();
    // Takes the status alone, without the disk check that modelStep() also weighs.
    const bool modelNotReady = services_.settings.modelStatus.get().kind != ModelStatus::Kind::ready;
    return SetupTexts::practiceWarning(accessibilityOff, modelNotReady, accessibilityPaneName(guideSystemVersion()));
}

}  // namespace quendra

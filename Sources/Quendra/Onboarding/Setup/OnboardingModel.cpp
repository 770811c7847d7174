/*
 * Holds the state behind the setup pages and moves between them. A repeating timer polls the
 * permissions and the clock, while the settings, the microphone test and delivered dictations
 * report through subscriptions; these paths end in one change notice to the observers. Every page
 * change goes through goTo and pageShown, which bring the microphone test and the model page's
 * clock into line with the page. The owner calls appeared to start the polling and disappeared to
 * end it.
 */
#include "Sources/Quendra/Onboarding/Setup/OnboardingModel.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

// A key that is absent reads as false.
bool flag(const foundation::Notification& notification, const char* key) {
    const bool* value = notification.value<bool>(key);
    return value && *value;
}

}  // namespace

// Permissions are read here first, because the page list depends on accessibility. Accessibility
// can only be seen as trusted or not, so an untrusted process starts as not asked, never as
// denied.
OnboardingModel::OnboardingModel(Services services, SetupFlow flow, std::function<void()> close)
    : services_(std::move(services)),
      flow_(flow),
      close_(std::move(close)),
      microphone_(systemMicrophone()),
      accessibility_(services_.grants.isProcessTrusted() ? PermissionState::granted : PermissionState::notAsked),
      micTest_(services_.hardware, services_.dispatcher, services_.defaults) {
    // The list is worked out once here; a grant that arrives later does not take the accessibility
    // page away under the user.
    pages_ = setupPages(flow_, accessibility_ == PermissionState::granted);
    page_ = pages_.front();
    now_ = modelPageSince_ = services_.dispatcher.clock().now();
    subscriptions_.push_back(micTest_.subscribeChanges([this] { changed(); }));
    subscriptions_.push_back(services_.settings.modelStatus.subscribe([this](auto&&) { changed(); },
                                                                       foundation::Delivery::immediate));
    // A new choice restarts a running test on that device. A stopped test stays stopped and picks
    // the choice up at its next start.
    subscriptions_.push_back(services_.settings.microphoneUID.subscribe(
        [this](const std::string& uid) {
            if (micTest_.running()) micTest_.start(uid);
            changed();
        },
        foundation::Delivery::immediate));
    deliveredToken_ = services_.center.addObserver(dictationDeliveredNotification,
                                                   [this](const foundation::Notification& n) { delivered(n); });
}

// The timers' callbacks hold this object's address, so they are ended before its members go.
OnboardingModel::~OnboardingModel() {
    timer_.invalidate();
    advance_.invalidate();
    returnUnlit_.invalidate();
    micTest_.stop();
}

foundation::Subscription OnboardingModel::subscribeChanges(std::function<void()> observer) {
    return changes_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

PermissionState OnboardingModel::systemMicrophone() const {
    return permissionState(services_.grants.microphoneAuthorization());
}

void OnboardingModel::appeared() {
    // A second call without disappeared in between keeps the existing timer rather than adding
    // another.
    if (!timer_.isValid())
        timer_ = services_.dispatcher.mainLoop().scheduleRepeating(refreshSeconds, [this] { refresh(); });
    pageShown();
}

void OnboardingModel::disappeared() {
    if (services_.guide) services_.guide->close();
    timer_.invalidate();
    advance_.invalidate();
    micTest_.stop();
}

// Runs at each timer step. now_ is moved first because the wait on the model page is measured from
// it, and observers are told at the end even if no permission changed.
void OnboardingModel::refresh() {
    now_ = services_.dispatcher.clock().now();
    // A running test lists the devices itself once a second; a stopped one relies on this call.
    if (page_ == SetupPage::microphone && !micTest_.running()) micTest_.refreshDevices();
    PermissionGuide* guide = services_.guide;
    // A guide open on the pane just granted is told of the grant; one open on a different pane is
    // closed.
    auto handGrantToGuide = [guide](SystemSettingsPane pane) {
        if (!guide || !guide->model()) return;
        if (guide->model()->pane() == pane) guide->update(true);
        else guide->close();
    };
    // Not asked and waiting are left alone: the answer to the request settles those, and polling
    // would overwrite waiting with the system's own state.
    if (microphone_ == PermissionState::denied || microphone_ == PermissionState::granted) {
        const PermissionState now = systemMicrophone();
        if (now != microphone_) {
            microphone_ = now;
            if (now == PermissionState::granted && page_ == SetupPage::microphone) {
                handGrantToGuide(SystemSettingsPane::microphone);
                services_.application.activate();
            }
            // Starts the test after a grant and stops it when the permission was withdrawn.
            syncMicTest();
        }
    }
    // Goes one way only: once granted, the state is not polled again, so the notification is
    // posted at most once, and not at all if the process was trusted from the beginning.
    if (accessibility_ != PermissionState::granted && services_.grants.isProcessTrusted()) {
        accessibility_ = PermissionState::granted;
        services_.center.post(accessibilityGrantedNotification);
        if (page_ == SetupPage::accessibility) {
            handGrantToGuide(SystemSettingsPane::accessibility);
            services_.application.activate();
            advance(grantAdvanceSeconds);
        }
    }
    changed();
}

void OnboardingModel::goTo(SetupPage page) {
    // Going to the page already shown must not run pageShown, which would restart the model page's
    // wait.
    if (page == page_) return;
    page_ = page;
    pageShown();
}

void OnboardingModel::back() {
    if (auto before = pageBefore(pages_, page_)) goTo(*before);
}

void OnboardingModel::skip() {
    if (auto after = pageAfter(pages_, page_)) goTo(*after);
}

// Moves on through skip and not next, so the main button's conditions are not consulted.
void OnboardingModel::advance(double afterSeconds) {
    // Acts on the page shown when it fires.
    advance_ = services_.dispatcher.mainLoop().postAfter(afterSeconds, [this] { skip(); });
}

// The main button. On a permission page not yet asked about, the press asks and stays on the page;
// a later press, even while waiting or after a denial, moves on. On the last page it finishes.
void OnboardingModel::next() {
    if (!mainButtonEnabled()) return;
    if (page_ == SetupPage::accessibility && accessibility_ == PermissionState::notAsked) {
        accessibility_ = PermissionState::waiting;
        changed();
        if (services_.guide) services_.guide->askForAccessibility();
        else services_.grants.promptForAccessibility();
        return;
    }
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::notAsked) {
        // Waiting is set before the request. Set afterwards, it would overwrite an answer that had
        // already arrived.
        microphone_ = PermissionState::waiting;
        changed();
        services_.grants.requestMicrophoneAccess([this](bool granted) {
            microphone_ = granted ? PermissionState::granted : PermissionState::denied;
            // Starts the test only if the microphone page is still the one shown when the answer
            // comes.
            syncMicTest();
            changed();
        });
        return;
    }
    if (isLastPage()) {
        finish();
        return;
    }
    // Leaving the model page by the main button puts the reading voice choice into effect; finish
    // covers the other ways past it.
    if (page_ == SetupPage::model) applyReadingVoice();
    skip();
}

void OnboardingModel::openSystemSettings() {
    if (!services_.guide) return;
    if (page_ == SetupPage::microphone) services_.guide->show(SystemSettingsPane::microphone);
    if (page_ == SetupPage::accessibility) services_.guide->show(SystemSettingsPane::accessibility);
}

std::optional<std::string> OnboardingModel::openSettingsButton() const {
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::denied) return "Open System Settings";
    if (page_ == SetupPage::accessibility &&
        (accessibility_ == PermissionState::waiting || accessibility_ == PermissionState::denied))
        return "Open System Settings Again";
    return std::nullopt;
}

bool OnboardingModel::readingVoice() const { return services_.settings.readingVoiceAtSetup.get(); }

// Before the choice has been applied it is only stored, so it can be ticked and unticked without
// effect. Afterwards each change is passed on at once.
void OnboardingModel::setReadingVoice(bool on) {
    services_.settings.readingVoiceAtSetup = on;
    appLog(std::string("setup: reading voice ") + (on ? "ticked" : "unticked"));
    if (readingVoiceApplied_ && services_.applyReadingVoice) services_.applyReadingVoice(on);
    changed();
}

void OnboardingModel::applyReadingVoice() {
    // The tour and the tips leave the reading voice as it is.
    if (flow_ != SetupFlow::setup) return;
    // Set even when there is no callback, so finish does not apply the choice a second time.
    readingVoiceApplied_ = true;
    if (services_.applyReadingVoice) services_.applyReadingVoice(readingVoice());
}

// Writing the setting is enough: the subscription made in the constructor restarts the test and
// tells the observers.
void OnboardingModel::chooseMicrophone(const std::string& uid) { services_.settings.microphoneUID = uid; }

// Only the setup flow stores anything; the tour and the tips log a line and close.
void OnboardingModel::finish() {
    if (flow_ != SetupFlow::setup) {
        appLog(std::string(flow_ == SetupFlow::tour ? "quick tour" : "tips") + " finished");
    } else {
        Settings& settings = services_.settings;
        // The login item is written only where the choice differs from its present state.
        if (askAtLogin_ != LoginPrompt::isOn(services_.loginItem))
            LoginPrompt::setAskAtLogin(services_.loginItem, askAtLogin_);
        if (!readingVoiceApplied_) applyReadingVoice();
        settings.onboarded = true;
        // Both permissions are asked for afresh, so the log shows the state at this moment and not
        // the last poll.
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
    // Comes last, so nothing here uses the model after its owner has been told to close.
    if (close_) close_();
}

void OnboardingModel::pageShown() {
    syncMicTest();
    if (page_ == SetupPage::model) {
        // Each visit to the page starts a new wait, and both times are set together so that it
        // begins at 0 and not at the last poll.
        now_ = modelPageSince_ = services_.dispatcher.clock().now();
        // Looked up once for each visit. Without a callback it stays unknown, and a loading model
        // with no download under way reads as checking.
        modelOnDisk_ = services_.modelOnDisk ? std::optional<bool>(services_.modelOnDisk()) : std::nullopt;
    }
    changed();
}

// Brings the test in line with the page and the permission, and may be called at any time: a test
// already running is left alone, because starting it again would clear its history.
void OnboardingModel::syncMicTest() {
    if (page_ == SetupPage::microphone && microphone_ == PermissionState::granted) {
        if (!micTest_.running()) micTest_.start(services_.settings.microphoneUID.get());
        return;
    }
    micTest_.stop();
    // The list is still needed without the permission, since a missing device is reported ahead of
    // it.
    if (page_ == SetupPage::microphone) micTest_.refreshDevices();
}

// Credits a dictation to the exercise on the page shown. One that does not fit the page returns
// early and leaves the observers untold.
void OnboardingModel::delivered(const foundation::Notification& notification) {
    const bool handsFree = flag(notification, "handsFree"), sent = flag(notification, "sent"),
               wake = flag(notification, "wake");
    switch (page_) {
    case SetupPage::startStop:
        // A dictation begun by the wake phrase is neither held nor tapped.
        if (wake) return;
        (handsFree ? practice_.tapped : practice_.held) = true;
        break;
    case SetupPage::sending:
        // Text that arrived without being sent leaves a note, so the page can tell this from
        // nothing having happened.
        if (!sent) {
            practice_.note = Practice::SendNote::pastedNotSent;
            break;
        }
        lastPhraseSend_ = services_.dispatcher.clock().now();
        returnLit_ = true;
        // The key stays lit for grantAdvanceSeconds, and the observers are told again when it goes
        // out.
        returnUnlit_ = services_.dispatcher.mainLoop().postAfter(grantAdvanceSeconds, [this] {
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

double OnboardingModel::secondsOnModelPage() const {
    // Measured to the last poll and not to the present, so the value grows in steps of the refresh
    // timer.
    return std::chrono::duration<double>(now_ - modelPageSince_).count();
}

ModelStep OnboardingModel::modelStep() const {
    return decideModelStep(services_.settings.modelStatus.get(), modelOnDisk_);
}

// True only when the wait ran out with the model still unsettled, unlike mainButtonEnabled, which
// also accepts ready and failed.
bool OnboardingModel::modelWaitOver() const {
    const ModelStep step = modelStep();
    return step != ModelStep::ready && step != ModelStep::failed && secondsOnModelPage() >= modelWaitSeconds;
}

// Only the model page can hold the user back, and no longer than modelWaitSeconds; a failed model
// does not block either.
bool OnboardingModel::mainButtonEnabled() const {
    if (page_ != SetupPage::model) return true;
    const ModelStep step = modelStep();
    return step == ModelStep::ready || step == ModelStep::failed || secondsOnModelPage() >= modelWaitSeconds;
}

MicVerdict OnboardingModel::micVerdict() const {
    // Passes the state kept here, which can be waiting, a value that next sets while a request is
    // open.
    return decideMicVerdict(micTest_.devices(), microphone_, micTest_.levels(), micTest_.anySound(),
                            micTest_.seconds());
}

std::string OnboardingModel::micName() const { return micTest_.deviceName(services_.settings.microphoneUID.get()); }

}  // namespace quendra

// The application delegate's wake listener: one for the run, made with the dictation session,
// its checks answered by the session on the main loop, and started and stopped as wake
// listening, the wake microphone and the wake phrase change; a voice detector that fails to
// load is tried again later.
#include "Sources/Quendra/Shell/AppDelegate.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/SpeechModelLoading.hpp"

namespace quendra {

AppDelegate::~AppDelegate() {
    pendingFollow_.invalidate();
    voiceDetectorRetry_.invalidate();
}

void AppDelegate::makeListener(DictationSession::Ground& ground) {
    if (!listener_) wireListener(ground);
    ground.listener = listener_.get();
}

void AppDelegate::wireListener(const DictationSession::Ground& ground) {
    const auto& desktop = ground.parts.desktop();
    listener_ = std::make_unique<Listener>(desktop.hardware, desktop.dispatcher);
    router_ = &ground.router;
    mainLoop_ = &desktop.dispatcher.mainLoop();
    auto& listener = *listener_;
    // A recognition that fails is no text: the stretch is not checked.
    listener.transcribe = [transcribe = ground.transcribe](const std::vector<float>& samples) {
        try {
            return std::optional<std::string>(transcribe(samples));
        } catch (const std::exception&) {
            return std::optional<std::string>();
        }
    };
    listener.busyReason = [this] { return dictation_ ? dictation_->wake().handsFreeStatus() : std::nullopt; };
    listener.onWake = [this] {
        if (dictation_) dictation_->wake().wakeHeard();
    };
    listener.onWakeWhileBusy = [this] {
        if (dictation_) dictation_->wake().wakeHeardWhileRecording();
    };
    listener.onRead = [this] {
        if (dictation_) dictation_->wake().readPhraseHeard();
    };
    listener.onReadOff = [this] {
        if (dictation_) dictation_->wake().readOffHeard();
    };
    listener.onHeardWhileReading = [this](const std::string& heard) {
        if (dictation_) dictation_->wake().heardWhileReading(heard);
    };
    listener.phrases = [this] {
        Listener::Phrases phrases;
        phrases.others = {settings_.finishPhrase.get(), settings_.sendPhrase.get(), settings_.readPhrase.get()};
        phrases.activeSendPhrase = settings_.activeSendPhrase();
        phrases.readPhrase = settings_.readPhrase.get();
        phrases.readOn = settings_.readPhraseActive();
        phrases.dictionary = settings_.dictionary.get();
        phrases.logDictatedText = settings_.logDictatedText;
        return phrases;
    };
    listener.cpuSeconds = [] { return foundation::SystemProcessInfo::shared().cpuSeconds(); };
    listener.onLoadFailed = [this](std::exception_ptr error) { voiceDetectorFailed(error); };
}

void AppDelegate::followListening() {
    if (!listener_ || !router_) return;
    if (!following_) {
        following_ = true;
        listenerWatch_ = router_->subscribeChanges([this] { followListening(); });
        // Told before a setting changes: the listener follows once the change is made.
        settingsWatch_ = settings_.subscribeWillChange(
            [this] {
                pendingFollow_.invalidate();
                pendingFollow_ = mainLoop_->postAfter(0, [this] { followListening(); });
            },
            foundation::Delivery::immediate);
    }
    // Before setup is finished the listener runs only while the setup window is open.
    const bool wanted = settings_.listenTestActive() && (settings_.onboarded.get() || settings_.setupOpen.get());
    const auto& microphone = router_->power();
    const std::string phrase = settings_.wakePhrase.get();
    const bool current = listener_->isRunning() && microphone && listener_->deviceUID() == microphone->uid &&
                         listeningPhrase_ == phrase;
    if (wanted && current) return;
    if (!wanted && !listener_->isRunning() && !listeningPaused_) return;
    listener_->stop();
    listeningPaused_ = false;
    if (!wanted) return;
    listeningPhrase_ = phrase;
    // Each start tries the voice detector afresh: the menu's line waits for its next failure.
    if (voiceDetectorReports_.problem) voiceDetectorReports_.problem(std::nullopt);
    listener_->start(phrase, microphone, detectorLoader_);
    listeningPaused_ = !listener_->isRunning();
}

void AppDelegate::voiceDetectorFailed(std::exception_ptr) {
    // The listener has logged the error itself.
    listener_->stop();
    const int attempt = ++voiceDetectorAttempts_;
    const double delay = SpeechModelLoading::voiceDetectorRetryDelay(attempt);
    appLog("wake word off: voice detector didn't load (attempt " + std::to_string(attempt) + "); trying again in " +
           std::to_string(static_cast<long long>(delay)) + "s");
    if (voiceDetectorReports_.problem) voiceDetectorReports_.problem("Wake word off: the voice detector didn't download");
    if (attempt == 1 && voiceDetectorReports_.notice)
        voiceDetectorReports_.notice("Wake word off: its voice detector didn't download. Try again from the tray.");
    voiceDetectorRetry_.invalidate();
    voiceDetectorRetry_ = mainLoop_->postAfter(delay, [this] { followListening(); });
}

void AppDelegate::retryVoiceDetector() {
    voiceDetectorRetry_.invalidate();
    voiceDetectorAttempts_ = 0;
    followListening();
}

}  // namespace quendra

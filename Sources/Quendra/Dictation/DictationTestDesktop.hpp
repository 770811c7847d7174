#pragma once
// For tests: a dictation session on the in-memory desktop under its manual clock, with a
// scripted transcriber and recording versions of the bar, the sounds, the word notices,
// reading aloud and the keeper of cancelled recordings; each writes its calls down.
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Dictation/CancelKeep.hpp"
#include "Sources/Quendra/Dictation/DictationSession.hpp"
#include "Sources/Quendra/Dictation/FinishRequest.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Sounds/Sounds.hpp"

#include <string>
#include <vector>

namespace quendra::testing {

struct RecordingBar final : DictationBar {
    std::vector<std::string> calls;
    bool visible = false;
    std::optional<Outcome> outcome;
    std::optional<appkit::Image> appIcon;  // the last icon shown
    std::optional<std::string> micLine;    // the last recording's microphone line

    bool isVisible() const override { return visible; }
    bool showsOutcome() const override { return visible && outcome.has_value(); }
    bool showsNotice() const override { return showsOutcome() && outcome->kind == Outcome::Kind::notice; }
    void hide() override {
        visible = false;
        calls.push_back("hide");
    }
    void showRecording(const std::optional<std::string>& app, const std::string& hotkey, bool liveText,
                       const std::optional<std::string>& micNote, const std::optional<std::string>& line,
                       std::function<float()>) override {
        visible = true;
        micLine = line;
        outcome.reset();
        calls.push_back("recording " + app.value_or("-") + " " + hotkey + (liveText ? " live" : "") +
                        (micNote ? " note " + *micNote : ""));
    }
    void showAppIcon(const std::optional<appkit::Image>& icon) override { appIcon = icon; }
    void finish(const Outcome& done, std::optional<double> hideAfter) override {
        if (!visible) return;
        outcome = done;
        static const char* kinds[] = {"failed", "notice", "nothing heard", "copied", "rewritten", "pasted"};
        calls.push_back(std::string("finish ") + kinds[int(done.kind)] + (done.text.empty() ? "" : " " + done.text) +
                        (done.speedLabel ? " speed " + *done.speedLabel : "") +
                        (hideAfter ? " after " + std::to_string(*hideAfter).substr(0, 3) : ""));
    }
    void showLiveText(const std::string& text, int kind) override {
        calls.push_back("live " + text + " (" + std::to_string(kind) + ")");
    }
    void updateNotice(const std::string& text) override {
        if (showsNotice()) outcome->text = text;
        calls.push_back("notice " + text);
    }
    void showRecordingPhase(bool handsFree) override { calls.push_back(handsFree ? "hands-free" : "held"); }
    void showProcessing(Stage stage) override {
        calls.push_back(stage == Stage::transcribing ? "processing transcribing" : "processing loading model");
    }
    void markSelection() override { calls.push_back("selection"); }
    void markDesktopKey() override { calls.push_back("desktop key"); }
    void markGettingReady() override { calls.push_back("getting ready"); }
    void markMicReady() override { calls.push_back("mic ready"); }
    void setQuality(std::function<MicQualityMeter::Reading()>) override {}
    void setSpeakingClock(std::function<double()>) override {}
    void flash(const std::string& text, bool failed, double seconds) override {
        calls.push_back(std::string("flash ") + (failed ? "failed " : "") + text + " for " +
                        std::to_string(seconds).substr(0, 3));
    }
    std::function<void()> copyPressed;  // the Copy button of the last flashWithCopy
    void flashWithCopy(const std::string& text, std::function<void()> copy, double seconds) override {
        copyPressed = std::move(copy);
        calls.push_back("flash with Copy " + text + " for " + std::to_string(seconds).substr(0, 3));
    }
    // The cancelled notice: its text, its button handler, and whether it is up.
    std::optional<std::string> cancelledText;
    std::function<void(Button)> cancelledTapped;
    bool cancelledUp = false;
    void showCancelled(const std::optional<std::string>& text, std::function<void(Button)> tapped,
                       double hold) override {
        visible = true;
        cancelledUp = true;
        cancelledText = text;
        cancelledTapped = std::move(tapped);
        calls.push_back("cancelled " + text.value_or("-") + " for " + std::to_string(hold).substr(0, 3));
    }
    void updateCancelledText(const std::string& text) override {
        if (!cancelledUp) return;
        cancelledText = text;
        calls.push_back("cancelled text " + text);
    }
    bool closeCancelledNotice() override {
        if (!cancelledUp) return false;
        cancelledUp = false;
        hide();
        return true;
    }
};

struct RecordingSounds final : Sounds {
    std::vector<std::string> calls;
    void playStart(SoundStyle, bool muted, bool wake) override {
        calls.push_back(std::string("start") + (muted ? " muted" : "") + (wake ? " wake" : ""));
    }
    void playStop(SoundStyle) override { calls.push_back("stop"); }
    void playCue(const std::string& name, const std::vector<Tone>&) override { calls.push_back(name); }
};

struct RecordingNotices final : WordNoticeBoard {
    std::vector<double> looks;
    std::vector<std::string> micStarts;
    bool showsTip = false;
    void queue(const std::vector<DictionaryAutoAdd::AddedWord>&) override {}
    void scheduleLook(int, double seconds) override { looks.push_back(seconds); }
    bool showListeningKeyTip(ListeningSwitch, bool) override { return showsTip; }
    void noteMicStart(const std::string& name, bool bluetooth, bool, double) override {
        micStarts.push_back(name + (bluetooth ? " (Bluetooth)" : ""));
    }
};

struct RecordingSpeaker final : ReadAloud::Speaker {
    bool reading = false;
    int stops = 0;
    bool waits = false;        // the natural voice a text needs is not downloaded yet
    bool systemVoice = true;   // a system voice exists for the text's language
    std::vector<std::string> spoken;
    std::optional<std::string> readText;  // the latest read's text, as the reader keeps it
    std::optional<long long> readPosition;  // where in it the voice is
    bool isReading() const override { return reading; }
    void stop() override {
        reading = false;
        ++stops;
    }
    void speak(const std::string& text, bool announce, bool) override {
        spoken.push_back(announce ? "Reading. " + text : text);
        reading = true;
        readText = text;
        readPosition.reset();
    }
    bool waitsForNaturalVoice(std::string_view) const override { return waits; }
    bool canSayNow(std::string_view) const override { return !reading && systemVoice; }
    const std::optional<std::string>& text() const override { return readText; }
    std::optional<long long> readAt() const override { return readPosition; }
    // The read comes to its end, reported as the reader does.
    void finishReading() {
        reading = false;
        if (onEnd) onEnd();
    }
};

struct RecordingCancelKeep final : CancelKeep {
    bool noticeShown = false;
    bool keeps = false;
    std::vector<Offer> offers;
    Kept kept;
    bool closeNotice() override { return std::exchange(noticeShown, false); }
    bool holdsKept() const override { return false; }
    void pasteAnyway() override {}
    bool keep(Offer offer, Kept done) override {
        offers.push_back(std::move(offer));
        kept = std::move(done);
        return keeps;
    }
};

class DictationFixture : public CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        CommandWord::override() = "Power";
        router = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
    }

    // What a session is made over here; the router starts with the desktop's microphones as they
    // are now. `keep` stands in for the recording keeper of cancelled recordings.
    DictationSession::Ground ground(CancelKeep* keep = nullptr) {
        router->start();
        desktop.advance(0);
        DictationSession::Ground made{parts, *settings, *router, {bar, sounds, notices, speaker, keep ? *keep : cancelKeep}};
        made.transcribe = [this](const std::vector<float>& samples) {
            transcribed.push_back(samples.size());
            if (failTranscription) throw std::runtime_error("no model");
            return heard;
        };
        return made;
    }
    // The fixture's hooks on the session's parts, which write their calls down.
    void connect(DictationSession& made) {
        made.core().hooks.modelReady = [this] { return modelIsReady; };
        made.core().hooks.languageModelAvailable = [] { return false; };
        made.core().hooks.updateMenu = [this] { ++menuUpdates; };
        made.press().hooks.showMicrophoneGuide = [this] { ++guidesShown; };
        made.press().hooks.primeBrowserAddress = [this](int32_t pid) { primed.push_back(pid); };
        made.release().hooks.finishDictation = [this](FinishRequest request) { finished.push_back(std::move(request)); };
        made.release().hooks.pasteLastDictation = [this](const std::string& text) { pastedLast.push_back(text); };
        made.live().hooks.liveLineFits = [](const std::string&) { return true; };
        made.refresh().hooks.firstUseReady = [] { return true; };
    }
    std::function<void(DictationSession&)> connecting() {
        return [this](DictationSession& made) { connect(made); };
    }
    // A session of its own over `made`, with the fixture's hooks.
    DictationSession& make(const DictationSession::Ground& made) {
        session = std::make_unique<DictationSession>(made);
        connect(*session);
        return *session;
    }
    // The same over the fixture's ground; the model counts as ready unless `modelIsReady` was
    // cleared.
    DictationSession& start() {
        make(ground());
        session->core().setModelReady(modelIsReady);
        return *session;
    }
    void press() { session->press().hotkeyPressed(); }
    void release() { session->release().hotkeyReleased(); }
    void advance(double seconds) { desktop.advance(seconds); }
    // Log lines since the last call that start with `prefix`.
    std::vector<std::string> lines(const std::string& prefix) {
        std::vector<std::string> found;
        for (auto& line : newLogLines())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    // An app in front with a focused text field, and the rule-based cleanup at the light level.
    desktop::MemoryDesktop::LaunchedApp frontApp(int32_t pid, std::string bundleID, std::string name) {
        settings->cleanup.set(CleanupLevel::light);
        auto app = desktop.launchApp(pid, std::move(bundleID), std::move(name), desktop::TextField{});
        desktop.workspace().activate(pid);
        desktop.advance(0);
        return app;
    }
    // A microphone that hears speech from its first buffer for `seconds`.
    void speakingMic(const coreaudio::AudioDevice& device, double seconds = 60) {
        coreaudio::MicrophoneFeed feed;
        feed.samples.assign(static_cast<size_t>(seconds * 16000), 0.2f);
        add(device, feed);
        hardware().setDefaultInput(device.uid);
    }

    DictationParts parts{{desktop.workspace(), desktop.application(), desktop.accessibility(), desktop.keyboard(),
                          desktop.pasteboards().general(), hardware(), desktop.dispatcher(), store,
                          desktop::MemoryDesktop::ownPid,
                          [this](double seconds) { desktop.dispatcher().manualClock().advance(seconds); },
                          [](const std::string&) {}}};
    Recorder& recorder = parts.recorder;
    std::unique_ptr<MicRouter> router;  // made once the settings are
    Delivery& delivery = parts.delivery;
    RecordingBar bar;
    RecordingSounds sounds;
    RecordingNotices notices;
    RecordingSpeaker speaker;
    RecordingCancelKeep cancelKeep;
    std::string heard;
    bool failTranscription = false;
    bool modelIsReady = true;
    std::vector<size_t> transcribed;
    std::vector<FinishRequest> finished;
    std::vector<std::string> pastedLast;
    std::vector<int32_t> primed;  // the browsers whose address read was primed
    int menuUpdates = 0;
    int guidesShown = 0;
    std::unique_ptr<DictationSession> session;
};

}  // namespace quendra::testing

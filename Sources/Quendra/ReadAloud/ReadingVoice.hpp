#pragma once
// Where the reading voice (the natural voice's English pack, downloaded on request: the Pocket
// pack once it is installed, else Kokoro made from its public export, 326 MB) stands, and how
// that ties to the Read Aloud setting. In Settings the user chooses it or the system voice;
// choosing it starts its download when it is not here, and a Kokoro voice file given is taken. Read Aloud switched on before the voice is
// here turns on once it is ("turns on when the reading voice is ready", kept in
// `readAloudPending` across launches); a read may wait for the voice and watch its progress; a
// download may wait for the speech model (polled once a second on the main loop) or run at once;
// a newer request or a cancel drops whatever an older download still reports; a voice gone at
// launch switches Read Aloud off with a warning, and the first launch after an update offers it.
// Everything runs on the main loop except the download itself, whose progress comes from the
// downloader's threads through a PercentGate (at most one main-loop update per whole percent).
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace appkit {
class Application;
class Panels;
}  // namespace appkit
namespace foundation {
class Dispatcher;
}

namespace quendra {

class Settings;

class ReadingVoice {
public:
    // Where the voice stands; `fraction` (0 to 0.99) only while downloading.
    struct State {
        enum class Kind { downloading, notInstalled, queued, failed, installed };
        Kind kind = Kind::notInstalled;
        double fraction = 0;

        static State downloading(double fraction) { return {Kind::downloading, fraction}; }
        static State notInstalled() { return {Kind::notInstalled, 0}; }
        static State queued() { return {Kind::queued, 0}; }
        static State failed() { return {Kind::failed, 0}; }
        static State installed() { return {Kind::installed, 0}; }
        bool is(Kind other) const { return kind == other; }
        // Equal kinds, and equal fractions while downloading.
        bool operator==(const State& other) const {
            return kind == other.kind && (kind != Kind::downloading || fraction == other.fraction);
        }
    };
    using Kind = State::Kind;

    // Fetches the pack's files (blocking, on the download queue), reporting fractions 0...1 from
    // any thread; throws foundation::CancellationError once the thread's token is cancelled.
    using Download = std::function<void(const NaturalVoice::Pack&, const std::function<void(double)>& progress)>;

    struct Services {
        foundation::Dispatcher& dispatcher;  // the main loop with its timers; the download's queue
        Settings& settings;
        NaturalVoice& voice;  // loads a downloaded voice for its clips; unloads a removed one
        // Stops a read going on (either voice) before the voice is removed.
        std::function<void()> stopReading = [] {};
        // The pack on disk and the natural voice's switch; the real ones unless replaced.
        std::function<bool(const NaturalVoice::Pack&)> isInstalled = &NaturalVoice::isInstalled;
        Download download = [](const NaturalVoice::Pack& pack, const std::function<void(double)>& progress) {
            NaturalVoice::download(pack, progress);
        };
        std::function<void(const NaturalVoice::Pack&)> deletePack = [](const NaturalVoice::Pack& pack) {
            NaturalVoice::deletePack(pack);
        };
        // The pack that is the reading voice now (NaturalVoice::readingPack of English).
        std::function<NaturalVoice::Pack(const Settings&)> readingPack = &englishReadingPack;
        // Takes a voice file into the pack's set, returning the voice's name.
        std::function<std::string(const NaturalVoice::Pack&, const std::filesystem::path&)> addVoice =
            &NaturalVoice::addVoiceFile;
        std::function<void(const NaturalVoice::Pack&)> removeClips = &PocketRead::removeClips;
        std::function<bool()> naturalVoiceAllowed = &NaturalVoice::isAllowed;
        std::function<bool()> keepReady = &NaturalVoice::keepReadyOverride;
        std::function<void(const std::string&)> log = {};  // the application log when empty
        // The two alerts' desktop; without panels no alert is shown.
        appkit::Panels* panels = nullptr;
        appkit::Application* application = nullptr;  // brought forward before an alert
    };

    explicit ReadingVoice(Services services);
    ~ReadingVoice();
    ReadingVoice(const ReadingVoice&) = delete;
    ReadingVoice& operator=(const ReadingVoice&) = delete;

    // The process's one instance (created on first use, on the main loop, over the shared
    // settings, the voice owner and the speaker); never destroyed.
    static ReadingVoice& shared();
    // The desktop the alerts are shown on (the application sets it at launch).
    void showAlertsOn(appkit::Panels& panels, appkit::Application& application);

    // The reading voice's pack: the Pocket pack ("en", english, "azelma", 371,548,535 bytes) when
    // installed, else Kokoro's (325,535,729 bytes).
    NaturalVoice::Pack pack() const { return s_.readingPack(s_.settings); }
    static NaturalVoice::Pack englishReadingPack(const Settings& settings);
    // The pack's size as shown: bytes / 1,000,000 rounded, halves away from zero (372).
    int megabytes() const;
    static int megabytes(std::int64_t bytes);

    State state() const { return state_; }
    // Read Aloud turns on once the voice is installed (stored as `readAloudPending`).
    bool turnOnWhenReady() const { return turnOnWhenReady_; }
    // What the Read Aloud switch shows: `readAloud`, or waiting to turn on.
    bool isSwitchOn() const;

    // Brings the state in line with the disk (never while downloading or queued).
    void refreshInstalled();
    // The Read Aloud switch moved; `reason` names where ("Settings › General").
    void applyReadAloudSwitch(bool on, std::string_view reason);
    // Makes sure the voice is here or on its way: installed settles the waiters, a queued or
    // absent one is downloaded at once, a running download is left alone.
    void fetch(std::string_view reason);
    // Starts a download now, or once the speech model is ready when `afterModel`; any earlier
    // download is cancelled and whatever it still reports is ignored.
    void requestDownload(bool afterModel, std::string_view reason);
    // Stops a running or queued download (nothing, not even a log line, otherwise).
    void cancelDownload(std::string_view reason);
    // Deletes the voice with its clips and switches Read Aloud off.
    void remove();
    // Once, when the speech model has become ready after launch: resumes a download Read Aloud
    // waits for, switches Read Aloud off when its voice went missing (the warning 1 s later), or
    // offers the voice once to a user updated with Read Aloud on (1 s later).
    void reconcileAtLaunch();
    // The first-run setup's reading-voice choice.
    void applySetupChoice(bool wanted);
    // The voice Settings reads with: the natural voice (fetched when it is not here) or the
    // system voice ("reading voice: the natural voice chosen (<reason>)", "... the system voice
    // chosen (<reason>)"). Read Aloud waiting for the natural voice turns on with the system one.
    void chooseNaturalVoice(bool natural, std::string_view reason);
    // Whether the reading voice's engine takes voices given as files (Kokoro's).
    bool takesVoiceFiles() const { return NaturalVoice::takesVoiceFiles(pack()); }
    // Takes a voice file (Kokoro's: the maker's voices/<name>.bin) as the reading voice; what is wrong
    // with it when it cannot ("reading voice: voice <name> taken from <file>" or "... voice file
    // <file> refused (<why>)", told in an alert too).
    std::optional<std::string> takeVoiceFile(const std::filesystem::path& file);

    // Callers waiting for the voice: each is told once, true when it is ready, false when the
    // download failed or was cancelled. Watchers get every progress update until the waiting ends.
    void addWaiter(std::function<void(bool ready)> waiter);
    void addProgressWatcher(const foundation::UUID& id, std::function<void(double fraction)> watcher);
    void removeProgressWatcher(const foundation::UUID& id);

    // Told after every change of `state` or `turnOnWhenReady`.
    [[nodiscard]] foundation::Subscription subscribeChanges(
        std::function<void()> observer, foundation::Delivery delivery = foundation::Delivery::mainLoop) {
        return changes_.subscribe(std::move(observer), delivery);
    }

    // The settings row's status line: the state's text with the size, the system voice counted
    // in use when `appleVoiceUntilDownload` and `readAloud` are both on.
    std::string statusLine() const;
    // "Downloading… 42% of 372 MB", "Not downloaded yet, 372 MB[. Read Aloud uses the basic voice
    // until then.]", "Downloads after the speech model, 372 MB", "Couldn't download the reading
    // voice. Check your connection.", "English (default), installed, 372 MB".
    static std::string statusText(const State& state, int megabytes, bool systemVoiceInUse);
    // The recording bar's text while a read waits: "Getting the reading voice ready… 42%".
    static std::string readyText(double fraction);
    // The caption under the Read Aloud switch, with the user's wake and read phrases.
    std::string readAloudHint() const;
    static std::string readAloudHint(bool turnOnWhenReady, const Settings& settings);
    std::string offerText() const;
    std::string missingText() const;
    static std::string offerText(int megabytes);
    // Why Read Aloud was switched off at start: a voice whose files went missing ("no longer on
    // this computer"), or one that was never downloaded, with where to switch Read Aloud on.
    static std::string missingText(int megabytes, bool downloadedBefore);
    // The two alerts' titles, and what Play Sample says in the reading voice.
    static constexpr const char* kMissingTitle = "Read Aloud is off";
    static constexpr const char* kOfferTitle = "A better reading voice is here";
    static constexpr const char* kVoiceFileRefusedTitle = "That file isn't a voice";
    static constexpr const char* kSampleText = "This is the reading voice. It sounds natural, and it runs on your computer.";

    // The two alerts ("Download" or "Not now"), each after bringing the application forward.
    void showMissingWarning();
    void showOffer();

private:
    struct Task;
    void setState(State state);
    // Keeps in the settings that the voice was here, so that its going missing is told apart
    // from a voice never downloaded.
    void rememberWhenInstalled();
    void setTurnOnWhenReady(bool on);
    void log(const std::string& line) const;
    void run(const std::shared_ptr<Task>& task, bool afterModel, std::int64_t generation);
    void applyProgress(double fraction, std::int64_t generation);
    void downloadEnded(std::int64_t generation, std::exception_ptr error);
    void prepareDownloadedVoice();
    void finishWaiting(bool ready);
    void notifyChanged() { changes_.notify(); }
    // Runs the alert when there is a desktop; true when "Download" was chosen.
    bool askDownload(const std::string& title, const std::string& informative);

    Services s_;
    State state_;
    bool turnOnWhenReady_ = false;
    std::shared_ptr<Task> task_;
    std::int64_t generation_ = 0;
    std::vector<std::function<void(bool)>> waiters_;
    std::map<foundation::UUID, std::function<void(double)>> progressWatchers_;
    std::shared_ptr<foundation::Executor> downloads_;  // the download and the voice's preparation
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    foundation::ObserverList<> changes_;
};

}  // namespace quendra

/*
 * Moves the reading voice between absent, queued, downloading, failed and installed, and holds
 * back the Read Aloud setting until the voice is there. A request goes from requestDownload to
 * run, which waits for the speech model if asked and then hands the fetch to a serial queue.
 * Progress and the end come back to the main loop through applyProgress and downloadEnded, which
 * drop reports whose generation is out of date. finishWaiting settles a request: it updates the
 * settings on success and calls the waiters. Work posted to the main loop tests the shared alive
 * flag before touching the object.
 */
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/PercentGate.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include <algorithm>

namespace quendra {
namespace {

bool modelReady(const Settings& settings) { return settings.modelStatus.get().kind == ModelStatus::Kind::ready; }

}  // namespace

// One download request: its cancel token (the download checks it) and the wait for the model.
struct ReadingVoice::Task {
    foundation::CancellationToken token;
    foundation::TimerHandle poll;
    // A request is either waiting on the timer or working under the token, so both are ended. The
    // token also stops a step that is already posted, because run tests it first.
    void cancel() {
        token.cancel();
        poll.invalidate();
    }
};

// The queue is made from s_, not from the parameter, which has been moved from by then. This
// relies on s_ being declared before downloads_.
ReadingVoice::ReadingVoice(Services services)
    : s_(std::move(services)), downloads_(s_.dispatcher.makeSerialQueue("Quendra.reading-voice")) {
    state_ = s_.isInstalled(pack()) ? State::installed() : State::notInstalled();
    rememberWhenInstalled();
    // A wait left from an earlier launch is only restored here; reconcileAtLaunch resumes its
    // download.
    turnOnWhenReady_ = s_.settings.readAloudPending.get();
}

// Clearing the flag turns main-loop callbacks still pending into no-ops. They hold their own share
// of it, so they can read it after the object is gone.
ReadingVoice::~ReadingVoice() {
    *alive_ = false;
    if (task_) task_->cancel();
}

ReadingVoice& ReadingVoice::shared() {
    static auto* const voice = new ReadingVoice({foundation::systemDispatcher(), Settings::shared(),
                                                 NaturalVoice::shared(), [] {
                                                     Speaker& speaker = Speaker::shared();
                                                     if (speaker.isReading()) speaker.stop();
                                                 }});
    return *voice;
}

// The pointers are kept, not copies, so both objects must outlive their use here. Until panels are
// set, the download questions count as declined.
void ReadingVoice::showAlertsOn(appkit::Panels& panels, appkit::Application& application) {
    s_.panels = &panels;
    s_.application = &application;
}

int ReadingVoice::megabytes(std::int64_t bytes) {
    // Integer division cuts toward zero, so half a million is added with the sign of the value:
    // 325,535,729 becomes 326,035,729 and gives 326, while -1,500,000 becomes -2,000,000 and gives
    // -2.
    const std::int64_t half = bytes < 0 ? -500'000 : 500'000;
    return static_cast<int>((bytes + half) / 1'000'000);
}

int ReadingVoice::megabytes() const { return megabytes(pack().downloadBytes); }

NaturalVoice::Pack ReadingVoice::englishReadingPack(const Settings& settings) {
    return NaturalVoice::readingPack("en", settings).value_or(NaturalVoice::english());
}

bool ReadingVoice::isSwitchOn() const { return s_.settings.readAloud.get() || turnOnWhenReady_; }

void ReadingVoice::log(const std::string& line) const {
    if (s_.log)
        s_.log(line);
    else
        appLog(line);
}

void ReadingVoice::setState(State state) {
    // An unchanged state tells nobody. While downloading, the fraction counts too, so 0.41 to 0.42
    // is a change.
    if (state == state_) return;
    state_ = state;
    rememberWhenInstalled();
    notifyChanged();
}

void ReadingVoice::rememberWhenInstalled() {
    if (state_.is(Kind::installed) && !s_.settings.readingVoiceDownloaded.get()) s_.settings.readingVoiceDownloaded = true;
}

// The flag and the stored setting are compared separately, so a setting that has drifted is
// written even when the flag already has the right value.
void ReadingVoice::setTurnOnWhenReady(bool on) {
    if (turnOnWhenReady_ != on) {
        turnOnWhenReady_ = on;
        notifyChanged();
    }
    if (s_.settings.readAloudPending.get() != on) s_.settings.readAloudPending = on;
}

void ReadingVoice::refreshInstalled() {
    // A request under way owns the state until it ends or is cancelled; the disk has no say before
    // that. With no files found, a failed state stays failed, since only installed falls back to
    // not installed.
    if (state_.is(Kind::downloading) || state_.is(Kind::queued)) return;
    if (s_.isInstalled(pack()))
        setState(State::installed());
    else if (state_.is(Kind::installed))
        setState(State::notInstalled());
}

void ReadingVoice::applyReadAloudSwitch(bool on, std::string_view reason) {
    const std::string why(reason);
    if (on) {
        refreshInstalled();
        // Waiting applies only when the natural voice is allowed and the user isn't on the system
        // voice, for good or until the download. In the other cases Read Aloud turns on at once,
        // without a download.
        if (!state_.is(Kind::installed) && s_.naturalVoiceAllowed() && !s_.settings.appleVoiceUntilDownload.get() &&
            !s_.settings.systemVoiceChosen.get()) {
            // Set before fetch, because fetch may find the voice installed and settle at once, and
            // finishWaiting turns Read Aloud on only if this flag is set.
            setTurnOnWhenReady(true);
            log("read aloud: turns on when the reading voice is ready (" + why + ")");
            fetch(reason);
            return;
        }
        s_.settings.readAloud = true;
        log("read aloud on (" + why + ")");
        return;
    }
    // Only a download that Read Aloud was waiting for is cancelled. One started just by choosing
    // the natural voice goes on.
    if (turnOnWhenReady_) {
        setTurnOnWhenReady(false);
        if (state_.is(Kind::downloading) || state_.is(Kind::queued)) cancelDownload(reason);
    }
    if (s_.settings.readAloud.get()) s_.settings.readAloud = false;
    log("read aloud off (" + why + ")");
}

void ReadingVoice::fetch(std::string_view reason) {
    refreshInstalled();
    // Settling here applies the same settings as a finished download. A queued request falls to
    // the last branch and is replaced by one that doesn't wait for the speech model.
    if (state_.is(Kind::installed))
        finishWaiting(true);
    else if (!state_.is(Kind::downloading))
        requestDownload(false, reason);
}

void ReadingVoice::requestDownload(bool afterModel, std::string_view reason) {
    if (task_) task_->cancel();
    // Reports carry the number of their request. If the old download was 4 and this one is 5, a
    // late report with 4 is dropped. Waiters are left in place and are answered by the new
    // request.
    const std::int64_t generation = ++generation_;
    // Decides only the state and the log line; run tests the model again when its turn comes.
    const bool waits = afterModel && !modelReady(s_.settings);
    setState(waits ? State::queued() : State::downloading(0));
    log("reading voice: download asked for (" + std::string(reason) + ")" + (waits ? ", after the speech model" : ""));
    auto task = std::make_shared<Task>();
    task_ = task;
    s_.dispatcher.mainLoop().post([this, alive = alive_, task, afterModel, generation] {
        if (*alive) run(task, afterModel, generation);
    });
}

// One step of a request on the main loop: while it waits for the speech model it looks again
// every second; then the download starts on the download queue.
void ReadingVoice::run(const std::shared_ptr<Task>& task, bool afterModel, std::int64_t generation) {
    if (task->token.isCancelled()) return;
    if (afterModel && !modelReady(s_.settings)) {
        task->poll = s_.dispatcher.mainLoop().postAfter(1.0, [this, alive = alive_, task, generation] {
            if (*alive) run(task, true, generation);
        });
        return;
    }
    // Takes a queued request to downloading and gives the watchers a first 0.
    applyProgress(0, generation);
    auto& loop = s_.dispatcher.mainLoop();
    // The worker uses copies of the download function, pack and token, and only passes `this`
    // along to callbacks that test the alive flag on the main loop.
    downloads_->post([this, alive = alive_, &loop, download = s_.download, pack = pack(), token = task->token, generation] {
        PercentGate gate;
        std::exception_ptr error;
        try {
            foundation::CancellationScope scope(token);
            // The job may have waited behind another one on the serial queue, so a request
            // cancelled meanwhile ends before it fetches anything.
            token.throwIfCancelled();
            download(pack, [&](double fraction) {
                if (!gate.pass(fraction)) return;
                loop.post([this, alive, fraction, generation] {
                    if (*alive) applyProgress(fraction, generation);
                });
            });
        } catch (...) {
            // The exception is carried to the main loop as a value; a null pointer there means
            // success.
            error = std::current_exception();
        }
        loop.post([this, alive, generation, error] {
            if (*alive) downloadEnded(generation, error);
        });
    });
}

void ReadingVoice::applyProgress(double fraction, std::int64_t generation) {
    // Success leaves the generation as it is, so the installed test is what keeps a late report
    // from turning a finished voice back to downloading.
    if (generation != generation_ || state_.is(Kind::installed)) return;
    // Written as a negated comparison so that NaN becomes 0 along with negatives. A reported 1.0
    // shows as 0.99, because only downloadEnded may declare the voice installed.
    const double clamped = !(fraction > 0) ? 0.0 : std::min(fraction, 0.99);
    setState(State::downloading(clamped));
    // A watcher may end the waiting; the others are still told.
    const auto watchers = progressWatchers_;
    for (const auto& [id, watcher] : watchers) watcher(clamped);
}

void ReadingVoice::downloadEnded(std::int64_t generation, std::exception_ptr error) {
    if (generation != generation_) return;
    // The member is emptied before any callback runs, so a waiter may start a new request; the
    // local copy keeps the token for the test below.
    const std::shared_ptr<Task> task = std::exchange(task_, nullptr);
    if (!error) {
        setState(State::installed());
        finishWaiting(true);
        prepareDownloadedVoice();
        return;
    }
    // A cancelled download is not a failure: no failed state and no failure log. cancelDownload
    // has its own settling of state and waiters.
    if (velomir::RetryPolicy::isCancellation(error) || (task && task->token.isCancelled())) return;
    log("reading voice: download failed (" + velomir::describeError(error) + "); Read Aloud stays as it was");
    // The state and the flag are final before the waiters are told, so a waiter that asks sees the
    // failure.
    setState(State::failed());
    setTurnOnWhenReady(false);
    finishWaiting(false);
}

// The new voice loaded once for its ready-made clips, then left to its idle unload.
void ReadingVoice::prepareDownloadedVoice() {
    auto& loop = s_.dispatcher.mainLoop();
    // Runs behind the download on the same queue. A voice that fails to load is only logged; the
    // state stays installed and no clips are made.
    downloads_->post([this, alive = alive_, &loop, &voice = s_.voice, pack = pack()] {
        try {
            voice.manager(pack);
        } catch (...) {
            const std::string reason = velomir::describeError(std::current_exception());
            loop.post([this, alive, reason] {
                if (*alive) log("reading voice: downloaded but didn't load for its clip (" + reason + ")");
            });
            return;
        }
        voice.makeClips(pack);
        loop.post([this, alive, &voice, pack] {
            if (*alive) voice.finishedReading(pack, s_.keepReady());
        });
    });
}

// On failure the settings stay untouched and only the waiters are told. Callers that give up clear
// the turn-on flag themselves.
void ReadingVoice::finishWaiting(bool ready) {
    if (ready) {
        if (s_.settings.appleVoiceUntilDownload.get()) s_.settings.appleVoiceUntilDownload = false;
        if (!s_.settings.naturalVoice.get()) s_.settings.naturalVoice = true;
        if (turnOnWhenReady_) {
            setTurnOnWhenReady(false);
            s_.settings.readAloud = true;
            log("read aloud on (the reading voice is ready)");
        }
    }
    // The list is taken out first, so each waiter is called once, and one added from inside a
    // callback goes into the new list for the next settling.
    const auto waiters = std::exchange(waiters_, {});
    progressWatchers_.clear();
    for (const auto& waiter : waiters) waiter(ready);
}

void ReadingVoice::cancelDownload(std::string_view reason) {
    if (!state_.is(Kind::downloading) && !state_.is(Kind::queued)) return;
    if (task_) task_->cancel();
    task_.reset();
    // Makes reports already on their way from the cancelled download stale, so they can't
    // overwrite the state set below.
    ++generation_;
    setTurnOnWhenReady(false);
    setState(State::notInstalled());
    log("reading voice: download cancelled (" + std::string(reason) + ")");
    finishWaiting(false);
}

void ReadingVoice::remove() {
    // A download under way would write the pack again as it is deleted, and end "installed".
    cancelDownload("the voice removed");
    s_.stopReading();
    // cancelDownload returns early when nothing is running, so the wait is cleared here as well.
    setTurnOnWhenReady(false);
    if (s_.settings.readAloud.get()) s_.settings.readAloud = false;
    if (s_.settings.appleVoiceUntilDownload.get()) s_.settings.appleVoiceUntilDownload = false;
    setState(State::notInstalled());
    // Taken before the files go, since pack() depends on what is installed and could name another
    // pack afterwards.
    const NaturalVoice::Pack removed = pack();
    // A voice given as a file goes with the set.
    if (NaturalVoice::takesVoiceFiles(removed) && !s_.settings.naturalVoiceName.get().empty())
        s_.settings.naturalVoiceName = std::string();
    auto& loop = s_.dispatcher.mainLoop();
    loop.post([this, alive = alive_, &loop, removed] {
        if (!*alive) return;
        s_.voice.unload(removed.language, "removed in Settings");
        // On the download queue, behind the cancelled download: the files go once it has stopped.
        downloads_->post([this, alive, &loop, deletePack = s_.deletePack, removeClips = s_.removeClips, pack = removed] {
            std::string failure;
            try {
                deletePack(pack);
                removeClips(pack);
            } catch (...) {
                failure = velomir::describeError(std::current_exception());
            }
            loop.post([this, alive, failure] {
                if (!*alive) return;
                if (failure.empty())
                    log("reading voice: removed (" + std::to_string(megabytes()) + " MB freed), Read Aloud off");
                else
                    log("reading voice: remove failed (" + failure + ")");
                // The state was set to not installed ahead of the deletion. Looking at the disk
                // again puts it back to installed if a pack is still found.
                refreshInstalled();
            });
        });
    });
}

void ReadingVoice::reconcileAtLaunch() {
    refreshInstalled();
    if (turnOnWhenReady_) {
        if (state_.is(Kind::installed)) {
            finishWaiting(true);
        } else if (state_.is(Kind::notInstalled) || state_.is(Kind::failed)) {
            log("reading voice: picking up the download that Read Aloud waits for");
            requestDownload(true, "launch, resumed");
        }
    }
    Settings& settings = s_.settings;
    // Read after the resume step above, so a wait just settled there already counts as Read Aloud
    // on and no longer waiting.
    const bool readAloud = settings.readAloud.get();
    const bool installed = state_.is(Kind::installed);
    const bool allowed = s_.naturalVoiceAllowed();
    const bool waiting = turnOnWhenReady_;
    const bool systemVoiceUntilDownload = settings.appleVoiceUntilDownload.get() || settings.systemVoiceChosen.get();
    const bool offered = settings.hasOfferedDownload.get();
    auto& loop = s_.dispatcher.mainLoop();
    if (readAloud && !installed && allowed && !waiting && !systemVoiceUntilDownload && offered) {
        settings.readAloud = false;
        log("reading voice: missing at launch with Read Aloud on; Read Aloud switched off, warning shown");
        loop.postAfter(1.0, [this, alive = alive_] {
            if (*alive) showMissingWarning();
        });
        return;
    }
    if (offered) return;
    // Stored before the remaining tests, so the offer is decided at one launch only, even when
    // this user doesn't get it.
    settings.hasOfferedDownload = true;
    if (!settings.onboarded.get() || !readAloud || installed || !allowed || settings.systemVoiceChosen.get()) return;
    // Keeps Read Aloud on with the system voice until finishWaiting succeeds. It also matters at
    // the next launch: the offer then counts as made, and without this setting the missing-voice
    // branch above would switch Read Aloud off.
    settings.appleVoiceUntilDownload = true;
    log("reading voice: updated with Read Aloud on and no reading voice; keeps the Apple voice, offering the download");
    loop.postAfter(1.0, [this, alive = alive_] {
        if (*alive) showOffer();
    });
}

void ReadingVoice::applySetupChoice(bool wanted) {
    s_.settings.readingVoiceAtSetup = wanted;
    if (wanted) {
        refreshInstalled();
        if (state_.is(Kind::installed)) return;
        setTurnOnWhenReady(true);
        // A download already running or queued is kept, and its end will honour the flag just set.
        if (state_.is(Kind::notInstalled) || state_.is(Kind::failed)) requestDownload(true, "setup");
        return;
    }
    if (!turnOnWhenReady_) return;
    setTurnOnWhenReady(false);
    if (state_.is(Kind::downloading) || state_.is(Kind::queued)) cancelDownload("setup");
}

void ReadingVoice::chooseNaturalVoice(bool natural, std::string_view reason) {
    const std::string why(reason);
    if (s_.settings.systemVoiceChosen.get() != !natural) s_.settings.systemVoiceChosen = !natural;
    log(std::string("reading voice: the ") + (natural ? "natural" : "system") + " voice chosen (" + why + ")");
    if (natural) {
        fetch(reason);
        return;
    }
    // Read Aloud no longer has to wait, so it turns on now. A running download isn't cancelled;
    // clearing the flag keeps its end from switching Read Aloud on again.
    if (turnOnWhenReady_) {
        setTurnOnWhenReady(false);
        s_.settings.readAloud = true;
        log("read aloud on (the system voice reads)");
    }
    // Choosing a voice may change neither the state nor the flag, so observers are told
    // explicitly.
    notifyChanged();
}

std::optional<std::string> ReadingVoice::takeVoiceFile(const std::filesystem::path& file) {
    try {
        const std::string name = s_.addVoice(pack(), file);
        // The default voice is stored as no name at all, not under its own name.
        s_.settings.naturalVoiceName = NaturalVoice::isDefaultVoice(pack(), name) ? std::string() : name;
        log("reading voice: voice " + name + " taken from " + file.filename().string());
        // The voice's engine reads on with the new voice; its clips were made in the old one.
        s_.removeClips(pack());
        refreshInstalled();
        notifyChanged();
        return std::nullopt;
    } catch (...) {
        const std::string why = velomir::describeError(std::current_exception());
        log("reading voice: voice file " + file.filename().string() + " refused (" + why + ")");
        // The alert depends on having panels; the reason is returned to the caller either way.
        if (s_.panels)
            s_.panels->runModal({kVoiceFileRefusedTitle, why, {}, appkit::AlertStyle::warning, std::nullopt});
        return why;
    }
}

// Adding a waiter neither starts a download nor answers at once, even with the voice installed. A
// later fetch does one or the other.
void ReadingVoice::addWaiter(std::function<void(bool)> waiter) { waiters_.push_back(std::move(waiter)); }

// A second watcher under the same id replaces the first.
void ReadingVoice::addProgressWatcher(const foundation::UUID& id, std::function<void(double)> watcher) {
    progressWatchers_[id] = std::move(watcher);
}

// A watcher may remove itself or others during an update, because applyProgress goes through a
// copy. One removed in the middle of a round can still get that round's value.
void ReadingVoice::removeProgressWatcher(const foundation::UUID& id) { progressWatchers_.erase(id); }

bool ReadingVoice::askDownload(const std::string& title, const std::string& informative) {
    if (!s_.panels) return false;
    if (s_.application) s_.application->activate();
    const appkit::Alert alert{title, informative, {"Download", "Not now"}, appkit::AlertStyle::informational, 1};
    return s_.panels->runModal(alert) == 0;
}

void ReadingVoice::showMissingWarning() {
    // Tested here too, so that without panels no "Not now" is logged that nobody chose.
    if (!s_.panels) return;
    const bool download = askDownload(kMissingTitle, missingText());
    log(std::string("reading voice missing warning: ") + (download ? "Download" : "Not now"));
    // Read Aloud was switched off at launch, so this goes through the switch, which turns it on
    // again when the voice is ready. The offer below needs only fetch, as Read Aloud stayed on
    // there.
    if (download) applyReadAloudSwitch(true, "voice missing warning");
}

void ReadingVoice::showOffer() {
    if (!s_.panels) return;
    const bool download = askDownload(kOfferTitle, offerText());
    log(std::string("reading voice offer: ") + (download ? "Download" : "Not now"));
    if (download) fetch("update offer");
}

}  // namespace quendra

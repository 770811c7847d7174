// The owner of the loaded natural-voice engines (loading, reads, prewarm, the idle unload, the
// ready-made clips) and its switches.
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

#include <chrono>
#include <cstdlib>
#include <future>

namespace quendra {

namespace {

std::string seconds(double value) { return foundation::fixedDecimal(value, 1); }

// What an engine made ahead of a read says once, so that the read pays none of its first run's
// costs (buffers sized, the front end's first text).
constexpr const char* kWarmUpWord = "Ready.";

}  // namespace

// Only the exact value "0" forbids the voice; unset or anything else allows it.
bool NaturalVoice::isAllowed() {
    const char* value = std::getenv("QUENDRA_POCKET_VOICE");
    return !(value && std::string_view(value) == "0");
}

// The environment wins over the setting, but only with "0" or "1"; another value falls through to
// the setting.
bool NaturalVoice::keepReadyOverride() {
    const char* value = std::getenv("QUENDRA_KEEP_VOICE_READY");
    if (value && std::string_view(value) == "0") return false;
    if (value && std::string_view(value) == "1") return true;
    return Settings::shared().keepVoiceReady.get();
}

NaturalVoice::NaturalVoice(foundation::Dispatcher& dispatcher)
    : dispatcher_(dispatcher), queue_(dispatcher.makeSerialQueue("natural voice")) {}

// The order matters: the flag goes down first so that work still waiting turns into nothing, then
// the timers are cancelled, and the queue goes last while the members its work uses still exist.
NaturalVoice::~NaturalVoice() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [language, timer] : idleUnload_) timer.invalidate();
    }
    queue_.reset();  // a real queue finishes its work here
}

NaturalVoice& NaturalVoice::shared() {
    // Made on the heap and not deleted, so no destructor runs at exit while other threads may
    // still be using the voice.
    static NaturalVoice* const voice = new NaturalVoice(foundation::systemDispatcher());
    return *voice;
}

double NaturalVoice::now() const { return dispatcher_.clock().monotonicSeconds(); }

// Posts a marker to the serial queue and waits for it, so work queued earlier has finished on
// return. Called from that queue itself it would wait for ever, as the marker could not run.
void NaturalVoice::waitForQueuedWork() const {
    std::promise<void> done;
    auto ran = done.get_future();
    queue_->post([&done] { done.set_value(); });
    ran.wait();
}

void NaturalVoice::later(foundation::Executor& executor, std::function<void()> work) {
    // The task holds its own copy of the shared flag, so it can be read even after the voice is
    // gone; only then is `work`, which may use `this`, run or skipped.
    executor.post([alive = alive_, work = std::move(work)] {
        if (*alive) work();
    });
}

NaturalVoice::Loaded NaturalVoice::load(const Pack& pack, bool aheadOfARead) {
    if (!isInstalled(pack))
        throw velomir::PocketTTSError::modelNotFound("natural voice " + pack.language + " not downloaded");
    const auto start = std::chrono::steady_clock::now();
    const auto& store = voicePackStore(pack.engine);
    velomir::SpeechSynthesizerConfig config;
    config.voice = pack.voice;
    store.configure(config, pack, packsFolder());
    std::shared_ptr<velomir::SpeechSynthesizer> synthesizer = velomir::makeSpeechSynthesizer(pack.engine, config);
    // Asked after the engine is made, since a read may have begun during the load. The warm-up
    // word would then only delay that read.
    const bool readStarted = [&] {
        std::lock_guard lock(mutex_);
        return reading_.contains(pack.language);
    }();
    if (aheadOfARead && !readStarted) synthesizer->synthesize(kWarmUpWord, {});
    appLog("natural voice: " + pack.language + " loaded in " +
           foundation::fixedDecimal(foundation::secondsSince(start), 2) + "s (" + store.loadNote() + ")");
    return {pack, std::move(synthesizer)};
}

// Gives the engine for the pack's language, with one engine held per language. It answers from
// `managers_`, waits for a load already running, or loads itself. It blocks for as long as the
// load takes and throws what the load threw.
std::shared_ptr<velomir::SpeechSynthesizer> NaturalVoice::manager(const Pack& pack, bool aheadOfARead) {
    std::unique_lock lock(mutex_);
    if (const auto found = managers_.find(pack.language); found != managers_.end()) {
        if (found->second.pack == pack) return found->second.voice;
        // `unload` takes the same mutex, so it must be released first. The call then starts over,
        // because another thread may have changed the maps in between.
        lock.unlock();
        unload(pack.language, "another voice reads now");
        return manager(pack, aheadOfARead);
    }
    if (const auto found = loading_.find(pack.language); found != loading_.end()) {
        const Loading loading = found->second;
        lock.unlock();
        // Waits without the lock, which the loading thread needs to finish. A failed load is
        // rethrown here to each waiter.
        const Loaded other = loading.get();
        if (other.pack == pack) return other.voice;
        // The load was for another voice of this language; a fresh call finds that engine and
        // replaces it.
        return manager(pack, aheadOfARead);
    }
    // This caller loads, outside the lock; concurrent callers wait for its future.
    std::promise<Loaded> promise;
    loading_[pack.language] = promise.get_future().share();
    lock.unlock();
    Loaded loaded;
    std::exception_ptr failure;
    try {
        loaded = load(pack, aheadOfARead);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // The future goes and the engine comes under one lock, so no other caller can see neither and
    // start a second load. After a failure only the future goes, and the next call tries again.
    loading_.erase(pack.language);
    if (loaded.voice) managers_[pack.language] = loaded;
    lock.unlock();
    if (failure) {
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    // Set only after the maps are updated: a waiter that wants another voice calls `manager` again
    // and must not find this finished load still listed.
    promise.set_value(loaded);
    return loaded.voice;
}

void NaturalVoice::unload(const std::string& language, const std::string& reason) {
    std::shared_ptr<velomir::SpeechSynthesizer> dropped;
    {
        std::lock_guard lock(mutex_);
        const auto found = managers_.find(language);
        if (found == managers_.end()) return;
        // Moved out so that, if this is the last owner, the engine is destroyed after the lock is
        // released. A read that still holds the pointer keeps its engine until it is done.
        dropped = std::move(found->second.voice);
        managers_.erase(found);
        // An idle unload still waiting would drop the next engine of this pack early.
        if (const auto idle = idleUnload_.find(language); idle != idleUnload_.end()) {
            idle->second.invalidate();
            idleUnload_.erase(idle);
        }
        // A record left behind would make `warmReport` call a dropped engine warm and would keep
        // `prewarm` from loading again.
        prewarms_.erase(language);
    }
    appLog("natural voice: " + language + " unloaded (" + reason + ")");
}

std::vector<std::string> NaturalVoice::loadedKeys() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [language, manager] : managers_) keys.push_back(language);
    return keys;
}

std::shared_ptr<velomir::SpeechSynthesizer> NaturalVoice::loaded(const std::string& language) {
    std::lock_guard lock(mutex_);
    const auto found = managers_.find(language);
    return found == managers_.end() ? nullptr : found->second.voice;
}

// Does more than report: it marks the start of a read. It cancels the idle unload, enters the
// language in `reading_` and uses up the prewarm record, so the read has to end with
// `finishedReading`, which takes the mark away.
std::string NaturalVoice::warmReport(const std::string& language) {
    std::lock_guard lock(mutex_);
    if (const auto idle = idleUnload_.find(language); idle != idleUnload_.end()) {
        idle->second.invalidate();
        idleUnload_.erase(idle);
    }
    reading_.insert(language);
    const auto record = prewarms_.find(language);
    // Without a record the engine was either loaded some other way or is not there yet.
    if (record == prewarms_.end()) return managers_.contains(language) ? kLoadedNote : kColdNote;
    const Prewarm prewarm = record->second;
    prewarms_.erase(record);
    const double at = now();
    // Started at 100, ready at 103 and read at 110 gives "prewarmed 10.0 s earlier" and "ready 7.0
    // s before the read".
    if (prewarm.ready) return warmNote(at - prewarm.started, prewarm.reason, at - *prewarm.ready);
    return stillLoadingNote(prewarm.reason, at - prewarm.started);
}

std::string NaturalVoice::warmNote(double prewarmedSecondsAgo, const std::string& reason, double readySecondsAgo) {
    return "voice was warm (prewarmed " + seconds(prewarmedSecondsAgo) + " s earlier on " + reason + ", ready " +
           seconds(readySecondsAgo) + " s before the read)";
}

std::string NaturalVoice::stillLoadingNote(const std::string& reason, double startedSecondsAgo) {
    return "voice still loading (prewarm on " + reason + " started " + seconds(startedSecondsAgo) + " s earlier)";
}

void NaturalVoice::finishedReading(const Pack& pack, bool keepReady) {
    bool isLoaded;
    {
        std::lock_guard lock(mutex_);
        reading_.erase(pack.language);
        isLoaded = managers_.contains(pack.language);
        // The idle countdown starts afresh after each read; the older timer is cancelled so that
        // it cannot fire early.
        if (isLoaded && !keepReady) {
            if (const auto idle = idleUnload_.find(pack.language); idle != idleUnload_.end())
                idle->second.invalidate();
            idleUnload_[pack.language] = dispatcher_.mainLoop().postAfter(
                kIdleUnloadSeconds, [this, alive = alive_, language = pack.language] {
                    if (*alive) unload(language, "idle " + std::to_string(kIdleUnloadSeconds) + "s");
                });
        }
    }
    // Clips are made on the serial queue, so the caller does not wait for them, and only when some
    // are missing.
    if (isLoaded && !PocketRead::missingClips(pack).empty()) later(*queue_, [this, pack] { makeClips(pack); });
}

// Turns a failed load into a log line and `false`, for callers on the queue where nobody would
// catch the exception.
bool NaturalVoice::loadLogging(const Pack& pack, const char* purpose, bool aheadOfARead) {
    try {
        manager(pack, aheadOfARead);
        return true;
    } catch (...) {
        appLog("natural voice: " + pack.language + " failed to load " + purpose + " (" +
               describeError(std::current_exception()) + ")");
        return false;
    }
}

void NaturalVoice::finishedLoadingOutsideARead(const Pack& pack) {
    later(dispatcher_.mainLoop(), [this, pack] {
        {
            std::lock_guard lock(mutex_);
            // A read that has begun calls `finishedReading` itself. Doing it here as well would
            // remove its mark and start the idle countdown in the middle of it.
            if (reading_.contains(pack.language)) return;
        }
        finishedReading(pack, keepReadyOverride());
    });
}

void NaturalVoice::prewarm(const Pack& pack, const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (managers_.contains(pack.language) || loading_.contains(pack.language) ||
            prewarms_.contains(pack.language) || reading_.contains(pack.language))
            return;
        // Entered before the load starts, so a second prewarm backs off and a read arriving
        // meanwhile can report that the voice is still loading.
        prewarms_[pack.language] = {reason, now(), std::nullopt};
    }
    appLog("natural voice: " + pack.language + " loading ahead of a read (" + reason + ")");
    if (!loadLogging(pack, "ahead of a read", true)) {
        std::lock_guard lock(mutex_);
        // With the failed record gone, a later prewarm may try again.
        prewarms_.erase(pack.language);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        const auto record = prewarms_.find(pack.language);
        if (record == prewarms_.end()) return;  // a read took it
        record->second.ready = now();
    }
    finishedLoadingOutsideARead(pack);
}

void NaturalVoice::prewarmIfInstalled(const Pack& pack, const std::string& reason) {
    if (!isAllowed() || !isInstalled(pack)) return;
    // Returns at once; the load runs on the serial queue, one piece of work after another.
    later(*queue_, [this, pack, reason] { prewarm(pack, reason); });
}

void NaturalVoice::keepReadyIfWanted(const Pack& pack) {
    if (!isAllowed() || !keepReadyOverride() || !isInstalled(pack)) return;
    // Loads without a prewarm record and without starting the idle countdown, so the engine stays
    // until something else unloads it.
    later(*queue_, [this, pack] {
        if (loadLogging(pack, "ahead of a read", true)) makeClips(pack);
    });
}

// Loads on the calling thread and skips the warm-up word, as the reply is about to be read anyway.
void NaturalVoice::loadForReply(const Pack& pack) {
    if (loaded(pack.language)) return;
    if (loadLogging(pack, "for a reply", false)) finishedLoadingOutsideARead(pack);
}

void NaturalVoice::makeClips(const Pack& pack) {
    // The pack's one maker first, then what is missing: a second call that found the same clips
    // missing before the first had made them would make them all again, writing the same files.
    {
        std::lock_guard lock(mutex_);
        if (!makingClip_.insert(pack.language).second) return;
    }
    // Gives the language back on each way out, including the early returns below; otherwise no
    // later call could make its clips.
    struct Release {
        NaturalVoice& voice;
        const std::string& language;
        ~Release() {
            std::lock_guard lock(voice.mutex_);
            voice.makingClip_.erase(language);
        }
    } release{*this, pack.language};
    const auto texts = PocketRead::missingClips(pack);
    if (texts.empty()) return;
    // Clips do not cause a load: if the engine was dropped meanwhile, they wait for another time.
    // The pointer held here keeps the engine alive through the loop even if it is unloaded.
    const auto engine = loaded(pack.language);
    if (!engine) return;
    for (const auto& text : texts) {
        // Caught for each text, so one clip that fails does not stop the others; it stays missing
        // and can be made later.
        try {
            const auto session = engine->startSession({});
            session->send(text);
            session->finishInput();
            std::vector<float> samples;
            while (const auto frame = session->next())
                samples.insert(samples.end(), frame->samples.begin(), frame->samples.end());
            const auto trimmed = PocketRead::trimSilence(samples);
            PocketRead::saveClip(trimmed, pack, text);
            appLog("natural voice: \"" + text + "\" clip made for " + pack.language + " (" +
                   foundation::fixedDecimal(double(trimmed.size()) / PocketRead::kClipSampleRate, 2) + "s)");
        } catch (...) {
            appLog("natural voice: \"" + text + "\" clip not made (" + describeError(std::current_exception()) +
                   ")");
        }
    }
}

}  // namespace quendra

// The owner of the loaded natural-voice engines (loading, reads, prewarm, the idle unload, the
// ready-made clips), its switches and the compute units the engines run on.
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"

#include <array>
#include <chrono>
#include <cstdlib>
#include <future>

namespace quendra {

using coreml::MLComputeUnits;
using velomir::PocketTtsComputeUnits;

namespace {

std::optional<MLComputeUnits> unitsNamed(std::string name) {
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? "" : foundation::asciiLowercased(name.substr(first, last - first + 1));
    if (name == "cpu") return MLComputeUnits::cpuOnly;
    if (name == "gpu") return MLComputeUnits::cpuAndGPU;
    if (name == "ane") return MLComputeUnits::cpuAndNeuralEngine;
    if (name == "all") return MLComputeUnits::all;
    return std::nullopt;
}

std::string unitsName(const std::optional<MLComputeUnits>& units, const char* otherwise) {
    if (!units) return otherwise;
    switch (*units) {
        case MLComputeUnits::cpuOnly:
            return "cpu";
        case MLComputeUnits::cpuAndGPU:
            return "gpu";
        case MLComputeUnits::all:
            return "all";
        case MLComputeUnits::cpuAndNeuralEngine:
            return "ane";
    }
    return otherwise;
}

std::string seconds(double value) { return foundation::fixedDecimal(value, 1); }

}  // namespace

bool PocketVoice::isAllowed() {
    const char* value = std::getenv("QUENDRA_POCKET_VOICE");
    return !(value && std::string_view(value) == "0");
}

bool PocketVoice::keepReadyOverride() {
    const char* value = std::getenv("QUENDRA_KEEP_VOICE_READY");
    if (value && std::string_view(value) == "0") return false;
    if (value && std::string_view(value) == "1") return true;
    return Settings::shared().keepVoiceReady.get();
}

std::optional<PocketTtsComputeUnits> PocketVoice::parseUnits(const std::string& text) {
    std::vector<MLComputeUnits> units;
    for (std::size_t start = 0; start <= text.size();) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto parsed = unitsNamed(text.substr(start, comma - start));
        if (!parsed) return std::nullopt;
        units.push_back(*parsed);
        start = comma + 1;
    }
    if (units.size() != 4) return std::nullopt;
    PocketTtsComputeUnits result;
    result.conditioner = units[0];
    result.flowLM = units[1];
    result.flowDecoder = units[2];
    result.mimiDecoder = units[3];
    return result;
}

PocketTtsComputeUnits PocketVoice::computeUnits() {
    const char* text = std::getenv("QUENDRA_POCKET_UNITS");
    if (text)
        if (const auto parsed = parseUnits(text)) return *parsed;
    return PocketTtsComputeUnits::gpuPreferred;
}

std::string PocketVoice::unitsText(const PocketTtsComputeUnits& units) {
    return unitsName(units.conditioner, "all") + "," + unitsName(units.flowLM, "all") + "," +
           unitsName(units.flowDecoder, "all") + "," + unitsName(units.mimiDecoder, "cpu");
}

PocketVoice::PocketVoice(foundation::Dispatcher& dispatcher)
    : dispatcher_(dispatcher), queue_(dispatcher.makeSerialQueue("natural voice")) {}

PocketVoice::~PocketVoice() {
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [language, timer] : idleUnload_) timer.invalidate();
    }
    queue_.reset();  // a real queue finishes its work here
}

PocketVoice& PocketVoice::shared() {
    static PocketVoice* const voice = new PocketVoice(foundation::systemDispatcher());
    return *voice;
}

double PocketVoice::now() const { return dispatcher_.clock().monotonicSeconds(); }

void PocketVoice::waitForQueuedWork() const {
    std::promise<void> done;
    auto ran = done.get_future();
    queue_->post([&done] { done.set_value(); });
    ran.wait();
}

void PocketVoice::later(foundation::Executor& executor, std::function<void()> work) {
    executor.post([alive = alive_, work = std::move(work)] {
        if (*alive) work();
    });
}

PocketVoice::Loaded PocketVoice::load(const Pack& pack) {
    if (!isInstalled(pack))
        throw velomir::PocketTTSError::modelNotFound("natural voice " + pack.language + " not downloaded");
    const auto start = std::chrono::steady_clock::now();
    const auto took = [&] { return foundation::fixedDecimal(foundation::secondsSince(start), 2); };
    if (pack.engine == Engine::kokoro) {
        using namespace velomir;
        auto store = std::make_shared<KokoroAneModelStore>(packsFolder() / PocketTtsConstants::modelsFolderName,
                                                           KokoroAneComputeUnits::defaultUnits(), KokoroAneVariant::english,
                                                           KokoroAneVersion::onnx);
        auto manager = std::make_shared<KokoroAneManager>(KokoroAneVariant::english, pack.voice, std::nullopt,
                                                          KokoroAneComputeUnits::defaultUnits(), std::move(store));
        manager->initialize({pack.voice});
        appLog("natural voice: " + pack.language + " loaded in " + took() + "s (kokoro)");
        return {Engine::kokoro, kokoroVoiceEngine(std::move(manager))};
    }
    const auto units = computeUnits();
    auto manager = std::make_shared<velomir::PocketTtsManager>(pack.voice, pack.pocket, packsFolder(),
                                                               velomir::PocketTtsPrecision::fp16,
                                                               velomir::PocketTtsModelPlacement::gpu, units);
    manager->initialize();
    appLog("natural voice: " + pack.language + " loaded in " + took() + "s (units " + unitsText(units) + ")");
    return {Engine::pocket, pocketVoiceEngine(std::move(manager))};
}

std::shared_ptr<NaturalVoiceEngine> PocketVoice::manager(const Pack& pack) {
    std::unique_lock lock(mutex_);
    if (const auto found = managers_.find(pack.language); found != managers_.end()) {
        if (found->second.engine == pack.engine) return found->second.voice;
        lock.unlock();
        unload(pack.language, "the other engine reads now");
        return manager(pack);
    }
    if (const auto found = loading_.find(pack.language); found != loading_.end()) {
        const Loading loading = found->second;
        lock.unlock();
        const Loaded other = loading.get();
        if (other.engine == pack.engine) return other.voice;
        return manager(pack);
    }
    // This caller loads, outside the lock; concurrent callers wait for its future.
    std::promise<Loaded> promise;
    loading_[pack.language] = promise.get_future().share();
    lock.unlock();
    Loaded loaded;
    std::exception_ptr failure;
    try {
        loaded = load(pack);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    loading_.erase(pack.language);
    if (loaded.voice) managers_[pack.language] = loaded;
    lock.unlock();
    if (failure) {
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    promise.set_value(loaded);
    return loaded.voice;
}

void PocketVoice::unload(const std::string& language, const std::string& reason) {
    std::shared_ptr<NaturalVoiceEngine> dropped;
    {
        std::lock_guard lock(mutex_);
        const auto found = managers_.find(language);
        if (found == managers_.end()) return;
        dropped = std::move(found->second.voice);
        managers_.erase(found);
        // An idle unload still waiting would drop the next engine of this pack early.
        if (const auto idle = idleUnload_.find(language); idle != idleUnload_.end()) {
            idle->second.invalidate();
            idleUnload_.erase(idle);
        }
        prewarms_.erase(language);
    }
    appLog("natural voice: " + language + " unloaded (" + reason + ")");
}

std::vector<std::string> PocketVoice::loadedKeys() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [language, manager] : managers_) keys.push_back(language);
    return keys;
}

std::shared_ptr<NaturalVoiceEngine> PocketVoice::loaded(const std::string& language) {
    std::lock_guard lock(mutex_);
    const auto found = managers_.find(language);
    return found == managers_.end() ? nullptr : found->second.voice;
}

std::string PocketVoice::warmReport(const std::string& language) {
    std::lock_guard lock(mutex_);
    if (const auto idle = idleUnload_.find(language); idle != idleUnload_.end()) {
        idle->second.invalidate();
        idleUnload_.erase(idle);
    }
    reading_.insert(language);
    const auto record = prewarms_.find(language);
    if (record == prewarms_.end()) return managers_.contains(language) ? kLoadedNote : kColdNote;
    const Prewarm prewarm = record->second;
    prewarms_.erase(record);
    const double at = now();
    if (prewarm.ready) return warmNote(at - prewarm.started, prewarm.reason, at - *prewarm.ready);
    return stillLoadingNote(prewarm.reason, at - prewarm.started);
}

std::string PocketVoice::warmNote(double prewarmedSecondsAgo, const std::string& reason, double readySecondsAgo) {
    return "voice was warm (prewarmed " + seconds(prewarmedSecondsAgo) + " s earlier on " + reason + ", ready " +
           seconds(readySecondsAgo) + " s before the read)";
}

std::string PocketVoice::stillLoadingNote(const std::string& reason, double startedSecondsAgo) {
    return "voice still loading (prewarm on " + reason + " started " + seconds(startedSecondsAgo) + " s earlier)";
}

void PocketVoice::finishedReading(const Pack& pack, bool keepReady) {
    bool isLoaded;
    {
        std::lock_guard lock(mutex_);
        reading_.erase(pack.language);
        isLoaded = managers_.contains(pack.language);
        if (isLoaded && !keepReady) {
            if (const auto idle = idleUnload_.find(pack.language); idle != idleUnload_.end())
                idle->second.invalidate();
            idleUnload_[pack.language] = dispatcher_.mainLoop().postAfter(
                kIdleUnloadSeconds, [this, alive = alive_, language = pack.language] {
                    if (*alive) unload(language, "idle " + std::to_string(kIdleUnloadSeconds) + "s");
                });
        }
    }
    if (isLoaded && !PocketRead::missingClips(pack).empty()) later(*queue_, [this, pack] { makeClips(pack); });
}

bool PocketVoice::loadLogging(const Pack& pack, const char* purpose) {
    try {
        manager(pack);
        return true;
    } catch (...) {
        appLog("natural voice: " + pack.language + " failed to load " + purpose + " (" +
               describeError(std::current_exception()) + ")");
        return false;
    }
}

void PocketVoice::finishedLoadingOutsideARead(const Pack& pack) {
    later(dispatcher_.mainLoop(), [this, pack] {
        {
            std::lock_guard lock(mutex_);
            if (reading_.contains(pack.language)) return;
        }
        finishedReading(pack, keepReadyOverride());
    });
}

void PocketVoice::prewarm(const Pack& pack, const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (managers_.contains(pack.language) || loading_.contains(pack.language) ||
            prewarms_.contains(pack.language) || reading_.contains(pack.language))
            return;
        prewarms_[pack.language] = {reason, now(), std::nullopt};
    }
    appLog("natural voice: " + pack.language + " loading ahead of a read (" + reason + ")");
    if (!loadLogging(pack, "ahead of a read")) {
        std::lock_guard lock(mutex_);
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

void PocketVoice::prewarmIfInstalled(const Pack& pack, const std::string& reason) {
    if (!isAllowed() || !isInstalled(pack)) return;
    later(*queue_, [this, pack, reason] { prewarm(pack, reason); });
}

void PocketVoice::keepReadyIfWanted(const Pack& pack) {
    if (!isAllowed() || !keepReadyOverride() || !isInstalled(pack)) return;
    later(*queue_, [this, pack] {
        if (loadLogging(pack, "ahead of a read")) makeClips(pack);
    });
}

void PocketVoice::loadForReply(const Pack& pack) {
    if (loaded(pack.language)) return;
    if (loadLogging(pack, "for a reply")) finishedLoadingOutsideARead(pack);
}

void PocketVoice::makeClips(const Pack& pack) {
    // The pack's one maker first, then what is missing: a second call that found the same clips
    // missing before the first had made them would make them all again, writing the same files.
    {
        std::lock_guard lock(mutex_);
        if (!makingClip_.insert(pack.language).second) return;
    }
    struct Release {
        PocketVoice& voice;
        const std::string& language;
        ~Release() {
            std::lock_guard lock(voice.mutex_);
            voice.makingClip_.erase(language);
        }
    } release{*this, pack.language};
    const auto texts = PocketRead::missingClips(pack);
    if (texts.empty()) return;
    const auto engine = loaded(pack.language);
    if (!engine) return;
    for (const auto& text : texts) {
        try {
            const auto session = engine->makeSession(pack.voice, kNaturalVoiceTemperature);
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

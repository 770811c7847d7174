// The owner of the loaded natural-voice engines, and the compute units they run on.
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"

#include <array>
#include <chrono>
#include <cstdlib>

namespace quendra {

using coreml::MLComputeUnits;
using velomir::PocketTtsComputeUnits;

namespace {

std::optional<MLComputeUnits> unitsNamed(std::string name) {
    // Only spaces are trimmed, and case is ignored, so " GPU " is read as "gpu". A name that is
    // empty or all spaces becomes empty and matches nothing.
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

}  // namespace

std::optional<PocketTtsComputeUnits> PocketVoice::parseUnits(const std::string& text) {
    std::vector<MLComputeUnits> units;
    // The bound includes `text.size()` so that a trailing comma yields one more, empty field:
    // "gpu,gpu,gpu," is refused at its fourth field instead of passing as three. Without another
    // comma, `start` becomes size + 1 and the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto parsed = unitsNamed(text.substr(start, comma - start));
        if (!parsed) return std::nullopt;
        units.push_back(*parsed);
        start = comma + 1;
    }
    // The position decides the model: "gpu,gpu,gpu,cpu" puts only `mimiDecoder` on the CPU. One
    // bad name or a wrong count refuses the whole text, so a setting is never applied in part.
    if (units.size() != 4) return std::nullopt;
    PocketTtsComputeUnits result;
    result.conditioner = units[0];
    result.flowLM = units[1];
    result.flowDecoder = units[2];
    result.mimiDecoder = units[3];
    return result;
}

PocketTtsComputeUnits PocketVoice::computeUnits() {
    // Read afresh on each call, so a changed variable affects the next load but not engines
    // already loaded. A text that doesn't parse is passed over silently; the load's log line shows
    // the units really used.
    const char* text = std::getenv("QUENDRA_POCKET_UNITS");
    if (text)
        if (const auto parsed = parseUnits(text)) return *parsed;
    return PocketTtsComputeUnits::gpuPreferred;
}

std::string PocketVoice::unitsText(const PocketTtsComputeUnits& units) {
    // A unit left unset is printed as "all" for the first three models but as "cpu" for
    // `mimiDecoder`.
    return unitsName(units.conditioner, "all") + "," + unitsName(units.flowLM, "all") + "," +
           unitsName(units.flowDecoder, "all") + "," + unitsName(units.mimiDecoder, "cpu");
}

PocketVoice& PocketVoice::shared() {
    static PocketVoice voice;
    return voice;
}

// Runs without `mutex_` held, since loading can be slow. Anything thrown here is caught in
// `manager`, which passes it to every waiting caller.
std::shared_ptr<velomir::PocketTtsManager> PocketVoice::load(const Pack& pack) {
    if (!isInstalled(pack))
        throw velomir::PocketTTSError::modelNotFound("natural voice " + pack.language + " not downloaded");
    const auto start = std::chrono::steady_clock::now();
    const auto units = computeUnits();
    auto manager = std::make_shared<velomir::PocketTtsManager>(pack.voice, pack.pocket, packsFolder(),
                                                               velomir::PocketTtsPrecision::fp16,
                                                               velomir::PocketTtsModelPlacement::gpu, units);
    manager->initialize();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    appLog("natural voice: " + pack.language + " loaded in " + foundation::fixedDecimal(elapsed.count(), 2) +
           "s (units " + unitsText(units) + ")");
    return manager;
}

std::shared_ptr<velomir::PocketTtsManager> PocketVoice::manager(const Pack& pack) {
    std::unique_lock lock(mutex_);
    if (const auto found = managers_.find(pack.language); found != managers_.end()) return found->second;
    if (const auto found = loading_.find(pack.language); found != loading_.end()) {
        // The future is copied while the lock is held, because the loading caller erases the map
        // entry when it is done. `get()` then blocks, and rethrows the load's exception if it
        // failed.
        const Loading loading = found->second;
        lock.unlock();
        return loading.get();
    }
    // This caller loads, outside the lock; concurrent callers wait for its future.
    std::promise<std::shared_ptr<velomir::PocketTtsManager>> promise;
    // Registered under the same lock that found neither an engine nor a load, so two callers can't
    // both start loading one language.
    loading_[pack.language] = promise.get_future().share();
    lock.unlock();
    std::shared_ptr<velomir::PocketTtsManager> loaded;
    std::exception_ptr failure;
    // Everything is caught so that the entry in `loading_` is removed even on failure. If it
    // stayed, later callers would keep getting the failed load instead of trying again.
    try {
        loaded = load(pack);
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    // Both maps change under one lock, so no caller can find the language in neither of them and
    // start a second load. After a failure nothing is stored.
    loading_.erase(pack.language);
    if (loaded) managers_[pack.language] = loaded;
    lock.unlock();
    // Waiters hold their own copies of the future, so it can be answered after its entry is gone,
    // and without the lock they don't wake into a held mutex.
    if (failure) {
        promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    promise.set_value(loaded);
    return loaded;
}

void PocketVoice::unload(const std::string& language, const std::string& reason) {
    // Declared outside the locked block so that, if this is the last reference, the engine is
    // destroyed after the mutex is released. A caller that still holds the engine keeps it alive.
    std::shared_ptr<velomir::PocketTtsManager> dropped;
    {
        std::lock_guard lock(mutex_);
        const auto found = managers_.find(language);
        if (found == managers_.end()) return;
        dropped = std::move(found->second);
        managers_.erase(found);
    }
    appLog("natural voice: " + language + " unloaded (" + reason + ")");
}

std::vector<std::string> PocketVoice::loadedKeys() {
    std::lock_guard lock(mutex_);
    // A snapshot in key order; languages still loading are not in it.
    std::vector<std::string> keys;
    for (const auto& [language, manager] : managers_) keys.push_back(language);
    return keys;
}

}  // namespace quendra

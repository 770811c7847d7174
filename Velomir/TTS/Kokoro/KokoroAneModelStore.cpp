/*
 * Brings one Kokoro variant into memory and serves its models, vocabulary and voice packs to
 * callers on different threads. loadIfNeeded() elects one caller to run the load while the others
 * wait for the same outcome; both load paths build their results in locals and publish them under
 * mutex_. The accessors read that published state, so they throw modelNotLoaded until a load has
 * committed and again after unload(). Slow work runs with the mutex released, and models and
 * pipelines are handed out as shared pointers, so unload() can drop the store's references while a
 * synthesis is still using them.
 */
#include "Velomir/TTS/Kokoro/KokoroAneModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"

#include <chrono>
#include <cstdio>

namespace velomir {

namespace fs = std::filesystem;

namespace {

// The format must consume exactly one double. Output beyond 47 characters is cut by snprintf;
// "%.2f" with 3.14159 gives "3.14".
std::string formatted(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// A supplied repositoryFolder wins over the version's own source. The front ends receive the
// member directory_, because the parameter has been moved from by then. Their callback captures
// this and locks mutex_ through repoDirectory(), so it must not run while the store holds that
// mutex. frontEnds_ is declared last, hence built after and destroyed before the members it
// reaches.
KokoroAneModelStore::KokoroAneModelStore(std::optional<fs::path> directory, KokoroAneComputeUnits computeUnits,
                                         KokoroAneVariant variant, KokoroAneVersion version,
                                         RepositoryFolder repositoryFolder)
    : directory_(std::move(directory)),
      computeUnits_(computeUnits),
      variant_(variant),
      version_(version),
      repositoryFolder_(repositoryFolder ? std::move(repositoryFolder)
                        : version == KokoroAneVersion::onnx
                            ? RepositoryFolder([](auto, const auto& d) { return KokoroOnnxSet::ensure(d); })
                            : RepositoryFolder([](auto v, const auto& d) { return KokoroAneResourceDownloader::ensureModels(v, d); })),
      frontEnds_(variant, directory_, [this] { return repoDirectory(); }) {}

KokoroAneModelStore::~KokoroAneModelStore() = default;

// The caller must hold mutex_. Voice packs don't count: a legacy load whose default voice failed
// is still loaded, and voicePack() can fetch that voice later.
bool KokoroAneModelStore::loadedLocked() const {
    return vocab_.has_value() && (version_ == KokoroAneVersion::v3 ? v3Pipeline_ != nullptr : models_.size() == 7);
}

bool KokoroAneModelStore::isLoaded() {
    std::lock_guard lock(mutex_);
    return loadedLocked();
}

// The first caller to find neither a loaded set nor a running load becomes the owner and loads on
// its own thread. Later callers keep a reference to the same task and block on its shared future.
void KokoroAneModelStore::loadIfNeeded() {
    std::shared_ptr<LoadTask> task;
    std::promise<void> promise;
    bool owner = false;
    {
        std::lock_guard lock(mutex_);
        if (loadedLocked()) return;
        if (loadingTask_) {
            task = loadingTask_;
        } else {
            // The task holds the future while the promise stays on the owner's stack, so the owner
            // must fulfil it on both paths, with a value or with the exception, or the waiters
            // would get a broken promise.
            task = std::make_shared<LoadTask>(LoadTask{promise.get_future().share(), {}});
            loadingTask_ = task;
            owner = true;
        }
    }
    if (owner) {
        try {
            // Makes the task's token current for this thread, which is how a cancel from unload()
            // reaches the checkCancellation() calls inside the load.
            foundation::CancellationScope scope(task->token);
            loadModels();
            promise.set_value();
        } catch (...) {
            promise.set_exception(std::current_exception());
        }
        std::lock_guard lock(mutex_);
        // Clearing the task is what allows a retry after a failure: the next call starts a new
        // load instead of receiving the old exception. Waiters are unaffected, since they hold the
        // task themselves.
        if (loadingTask_ == task) loadingTask_.reset();
    }
    // Rethrows a failed load's exception, to the owner as well as to each waiter.
    task->outcome.get();
}

// Calling this directly bypasses the sharing in loadIfNeeded() and loads again even when a set is
// present. The onnx version takes the legacy path and differs in where its folder and voices come
// from.
void KokoroAneModelStore::loadModels() {
    if (version_ == KokoroAneVersion::v3)
        loadV3();
    else
        loadLegacy();
}

void KokoroAneModelStore::loadV3() {
    // The version is optional: a system that reports none passes, and only a known major below 15
    // is refused.
    const auto system = operatingSystemVersionReader()();
    if (system && system->major < 15)
        throw KokoroAneError::inputProcessingFailed("ANE-v3 requires system version 15 or newer");
    KokoroAneV3Assets::validateVariant(variant_);
    // Both values are compared because defaultUnits() depends on the system version and is not the
    // same as aneTailGpu() everywhere.
    if (computeUnits_ != KokoroAneComputeUnits::defaultUnits() && computeUnits_ != KokoroAneComputeUnits::aneTailGpu())
        throw KokoroAneError::inputProcessingFailed(
            "ANE-v3 uses its validated hybrid ANE/GPU routing; use default compute units");
    const fs::path repo = KokoroAneV3Assets::ensureAssets(variant_, directory_);
    auto vocab = KokoroAneVocab::load(repo / "vocab.json");
    const std::string voice = defaultVoice(variant_);
    // Loaded directly and not through voicePack(), which needs repoDirectory_, and that is set
    // only by the commit below. A failing voice therefore fails the whole v3 load.
    auto pack = KokoroAneVoicePack::load(KokoroAneV3Assets::ensureVoice(voice, variant_, repo));
    auto pipeline = std::make_shared<KokoroAneV3Pipeline>(repo / "base", repo / "fast", repo / "decoder");
    // Last point at which a cancelled load can stop; the members are still untouched here.
    foundation::checkCancellation();
    std::lock_guard lock(mutex_);
    v3Pipeline_ = std::move(pipeline);
    vocab_ = std::move(vocab);
    voicePacks_.insert_or_assign(voice, std::move(pack));
    repoDirectory_ = repo;
}

void KokoroAneModelStore::loadLegacy() {
    const fs::path repo = repositoryFolder_(variant_, directory_);
    logger_.info("Loading 7 KokoroAne CoreML models from " + repo.string() + "...");
    const auto started = std::chrono::steady_clock::now();
    // Collected locally, so a bundle that is missing or fails to load halfway leaves models_ as it
    // was.
    std::map<KokoroAneStage, ModelRef> loaded;
    for (const auto stage : allCases<KokoroAneStage>()) {
        const std::string name(modelFileName(stage));
        const fs::path url = repo / name;
        std::error_code error;
        // With the error_code overload a folder that can't be examined counts as missing, so the
        // caller gets modelNotLoaded with the bundle's name and not a filesystem_error.
        if (!fs::exists(url, error)) throw KokoroAneError::modelNotLoaded(name);
        coreml::MLModelConfiguration configuration;
        configuration.computeUnits = computeUnits_.of(stage);
        configuration.allowLowPrecisionAccumulationOnGPU = true;
        const auto stageStarted = std::chrono::steady_clock::now();
        loaded[stage] = coreml::MLModel::load(url, configuration);
        logger_.info("  loaded " + name + " in " +
                     formatted("%.0f", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                                 stageStarted)
                                           .count()) +
                     " ms");
    }
    logger_.info("All 7 KokoroAne models loaded in " +
                 formatted("%.2f", foundation::secondsSince(started)) + "s");
    auto vocab = KokoroAneVocab::load(repo / "vocab.json");
    logger_.info("Loaded vocab (" + std::to_string(vocab.map.size()) + " entries)");
    foundation::checkCancellation();
    {
        // The block ends the lock before voicePack() below takes the same mutex, which isn't
        // recursive; holding on to it would deadlock.
        std::lock_guard lock(mutex_);
        models_ = std::move(loaded);
        vocab_ = std::move(vocab);
        repoDirectory_ = repo;
    }
    // Called for its effect on the cache. It has to follow the commit, because it reads
    // repoDirectory_.
    voicePack(defaultVoice(variant_));
}

// The returned reference keeps the model alive even if unload() clears the map meanwhile.
KokoroAneModelStore::ModelRef KokoroAneModelStore::model(KokoroAneStage stage) {
    std::lock_guard lock(mutex_);
    const auto found = models_.find(stage);
    if (found == models_.end()) throw KokoroAneError::modelNotLoaded(std::string(modelFileName(stage)));
    return found->second;
}

// Returns a copy, so the caller can use it without the lock and after an unload.
KokoroAneVocab KokoroAneModelStore::vocabulary() {
    std::lock_guard lock(mutex_);
    if (!vocab_) throw KokoroAneError::modelNotLoaded("vocab.json");
    return *vocab_;
}

// The lock is dropped during the fetch, so two threads asking for the same uncached voice may both
// load it; insert_or_assign lets the later one replace the earlier.
KokoroAneVoicePack KokoroAneModelStore::voicePack(const std::string& name) {
    fs::path repo;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = voicePacks_.find(name); found != voicePacks_.end()) return found->second;
        if (!repoDirectory_) throw KokoroAneError::modelNotLoaded("voice pack (repo not initialized)");
        repo = *repoDirectory_;
    }
    // The set made from the public export has no voices to fetch: its own, or a file the user put there.
    auto pack = KokoroAneVoicePack::load(version_ == KokoroAneVersion::v3     ? KokoroAneV3Assets::ensureVoice(name, variant_, repo)
                                         : version_ == KokoroAneVersion::onnx ? repo / (name + ".bin")
                                                                              : KokoroAneResourceDownloader::ensureVoicePack(name, repo, variant_));
    {
        std::lock_guard lock(mutex_);
        voicePacks_.insert_or_assign(name, pack);
    }
    logger_.info("Loaded voice pack '" + name + "'");
    return pack;
}

KokoroAneSynthesisResult KokoroAneModelStore::synthesizeV3(const std::vector<std::int32_t>& inputIds,
                                                           std::span<const float> styleS,
                                                           std::span<const float> styleTimbre, float speed) {
    std::shared_ptr<KokoroAneV3Pipeline> pipeline;
    {
        std::lock_guard lock(mutex_);
        // Copying the pointer under the lock lets synthesis run unlocked and keeps the pipeline
        // alive through a concurrent unload(). It stays null for stores of another version.
        pipeline = v3Pipeline_;
    }
    if (!pipeline) throw KokoroAneError::modelNotLoaded("ANE-v3");
    // The order is fixed, timbre first: with 128 values in each half, timbre fills 0 to 127 and
    // styleS fills 128 to 255.
    std::vector<float> style(styleTimbre.begin(), styleTimbre.end());
    style.insert(style.end(), styleS.begin(), styleS.end());
    auto run = pipeline->synthesize(inputIds, style, speed);
    KokoroAneSynthesisResult result;
    result.samples = std::move(run.samples);
    result.sampleRate = KokoroAneConstants::sampleRate;
    result.encoderTokens = int(inputIds.size());
    result.acousticFrames = run.acousticFrames;
    result.inputIds = inputIds;
    result.predictedDurations = std::move(run.predictedDurations);
    result.usedFastVocoder = run.usedFastVocoder;
    // Must come before the next line, which moves run.timings away.
    result.timings = KokoroAneStageTimings::fromV3(run.timings);
    result.modelTimings = std::move(run.timings);
    return result;
}

void KokoroAneModelStore::unload() {
    // Done before taking mutex_, because the front ends' callback into repoDirectory() locks it
    // too.
    frontEnds_.unload();
    std::lock_guard lock(mutex_);
    // Cancelling only signals: the load runs on until its next check. The task stays registered
    // here and is removed by the thread that owns it.
    if (loadingTask_) loadingTask_->token.cancel();
    models_.clear();
    v3Pipeline_.reset();
    vocab_.reset();
    voicePacks_.clear();
    repoDirectory_.reset();
}

// Empty before the first commit and after unload(). It takes mutex_, so code already holding that
// must read repoDirectory_ directly.
std::optional<fs::path> KokoroAneModelStore::repoDirectory() {
    std::lock_guard lock(mutex_);
    return repoDirectory_;
}

}  // namespace velomir

/*
 * Turns text, phonemes or token ids into speech in the voice of a prompt clip. The public
 * synthesis calls take the lock, bring their input to token ids and meet in continuationLocked,
 * which plans spans, draws each one, re-draws passes with too many pauses and joins the results.
 * Each span after the first is prompted with the tokens and audio of the one before it, so spans
 * must run in order. The model store and the synthesizer come from initialize and go with unload;
 * synthesis without them throws.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsManager.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsContinuation.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsModelStore.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace velomir {

namespace fs = std::filesystem;
namespace Lux = LuxTtsConstants;
namespace Lc = LuxTtsContinuation;

namespace {

constexpr std::size_t kCrossfadeSamples = 1440;  // 30 ms at 48 kHz

// The pass kept for one span.
struct SpanPass {
    LuxTtsSynthesisResult result;
    Lc::SpeechRuns speech;
    // Passes drawn after the first one, whether or not one of them was kept.
    int redraws = 0;
    // Pauses in the kept pass beyond its allowance; 0 when it stays within it.
    int residualPauses = 0;
};

struct TokenSets {
    Lc::TokenSet pauseIds, breakIds;
};

// Tokens missing from the vocabulary are skipped. The space is a break but not a pause, so
// `pauseIds` is a subset of `breakIds`.
TokenSets tokenSets(const LuxTtsTokenizer& tokenizer) {
    TokenSets sets;
    for (const char* token : {",", ".", ";", ":", "!", "?", "-"})
        if (const auto found = tokenizer.tokenToId().find(token); found != tokenizer.tokenToId().end())
            sets.pauseIds.insert(found->second);
    sets.breakIds = sets.pauseIds;
    if (const auto space = tokenizer.tokenToId().find(" "); space != tokenizer.tokenToId().end())
        sets.breakIds.insert(space->second);
    return sets;
}

std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

int pausesOf(const LuxTtsSynthesisResult& pass, const Lc::SpeechRuns& speech) {
    return speech.pauseCount(pass.sampleRate);
}


// One span when the whole text fits the models' shapes (or its length cannot be estimated),
// else balanced spans of what the prompt's pace allows; an implausible pace is refused then.
std::vector<Lc::Span> planSpans(std::span<const std::int32_t> targetTokens, std::size_t promptSampleCount,
                                std::size_t promptTokenCount, float speed, const Lc::TokenSet& breakIds,
                                const AppLogger& logger) {
    // The sample count is capped at the prompt limit, and adding half a hop makes the division
    // round to the nearest frame.
    const long long promptFrames =
        (std::min<long long>((long long)promptSampleCount, Lux::maxPromptSamples) + Lux::hopLength / 2) / Lux::hopLength;
    // Signed 64-bit copies, so that the sums and comparisons below do not mix in unsigned sizes.
    const long long T = (long long)targetTokens.size(), N = (long long)promptTokenCount;
    bool oneSpan = T <= Lux::maxSpanTokens && T + N + 1 <= Lux::maxTokens;
    // Without a usable prompt, token count or speed there is no estimate and the token limits
    // alone decide. The test also keeps zero out of the divisors.
    if (oneSpan && !(promptSampleCount < 128 || N == 0 || speed <= 0)) {
        // The target is assumed to run at the prompt's pace: 300 prompt frames over 60 tokens are
        // 5 per token, so 120 target tokens need 600 frames at speed 1 and 300 at speed 2.
        const double estimate = std::ceil(double(promptFrames) / double(N) * double(T) / double(speed));
        // Two limits apply: prompt and speech together must fit the frame maximum, and the speech
        // alone the last vocoder bucket.
        oneSpan = double(promptFrames) + estimate <= Lux::maxFrames && estimate <= Lux::vocoderBuckets.back();
    }
    if (oneSpan) return {Lc::Span(targetTokens.begin(), targetTokens.end())};
    const int limit = Lc::spanTokenLimit(promptFrames, N, double(speed));
    // N can be 0 here when the token limits ruled out a single span, hence the floor of 1.
    const double framesPerToken = double(promptFrames) / double(std::max<long long>(N, 1));
    // Either condition is enough to refuse: too slow a pace, or spans that would come out too
    // short.
    if (framesPerToken > Lux::maxFramesPerToken || limit < Lux::minSpanTokens)
        throw LuxTtsError::inputTooLong(
            "prompt yields " + oneDecimal(framesPerToken) + " mel frames per token (plausible " + "≤ " + "12" +
            ") at speed " + numberDescription(speed) + ", " + "leaving spans of " + std::to_string(limit) +
            " tokens (minimum " + "8" + "); trim prompt silence or check that " + "the transcript matches the clip");
    auto spans = Lc::balancedSpans(targetTokens, limit, breakIds);
    logger.info("LuxTTS continuation synthesis: " + std::to_string(T) + " target tokens in " +
                std::to_string(spans.size()) + " balanced spans (≤ " + std::to_string(limit) + " tokens each)");
    return spans;
}

// The span's first pass, re-drawn with seed + attempt while it pauses more than `allowance`
// allows (up to maxRedraws times); the pass with the fewest excess pauses is kept, the earlier
// one on a tie.
SpanPass drawSpan(const std::function<LuxTtsSynthesisResult(std::uint64_t)>& draw, std::uint64_t seed,
                  int maxRedraws, int allowance, const std::string& label, const AppLogger& logger) {
    SpanPass kept;
    kept.result = draw(seed);
    kept.speech = Lc::speechRuns(kept.result.samples, kept.result.sampleRate);
    // Can be negative: one pause with an allowance of 2 gives -1, and the pass is returned with
    // nothing left over.
    const int excess = pausesOf(kept.result, kept.speech) - allowance;
    if (excess < 1) return kept;
    // With re-draws turned off the excess is still reported, so the caller can see that the pass
    // was not within its allowance.
    if (maxRedraws < 1) {
        kept.residualPauses = excess;
        return kept;
    }
    // Example with allowance 1 and maxRedraws 2: the first pass has 3 pauses, an excess of 2.
    // Attempt 1 also has an excess of 2 and is dropped; attempt 2 has 1 and is kept. The result
    // reports 2 re-draws and 1 residual pause.
    int bestExcess = excess, attempt = 1;
    for (;; ++attempt) {
        logger.info("LuxTTS " + label + ": " + std::to_string(bestExcess) + " spurious pause(s) beyond the " +
                    std::to_string(allowance) + " the text allows; re-drawing (attempt " + std::to_string(attempt) + ")");
        // Checked before each further draw, so a cancelled call does not start another pass.
        foundation::checkCancellation();
        auto redrawn = draw(seed + std::uint64_t(attempt));
        auto speech = Lc::speechRuns(redrawn.samples, redrawn.sampleRate);
        const int newExcess = std::max(0, pausesOf(redrawn, speech) - allowance);
        if (newExcess < bestExcess) {
            kept.result = std::move(redrawn);
            kept.speech = std::move(speech);
            bestExcess = newExcess;
        }
        // A pass without excess cannot be beaten, so it ends the loop early.
        if (newExcess == 0 || attempt >= maxRedraws) break;
    }
    // Counts the attempts made, even when the first pass is the one kept.
    kept.redraws = attempt;
    kept.residualPauses = bestExcess;
    if (bestExcess >= 1)
        logger.warning("LuxTTS " + label + ": " + std::to_string(bestExcess) + " spurious pause(s) remain after " +
                       std::to_string(attempt) + " re-draws; keeping the cleanest pass");
    return kept;
}

// The part of a kept pass that joins the output: spans after the first lose their leading
// silence down to 30 ms, and a span that neither ends the text nor ends at a pause its trailing
// silence likewise.
std::pair<std::size_t, std::size_t> speechBounds(const SpanPass& kept, bool first, bool keepsEnd) {
    const std::size_t total = kept.result.samples.size();
    // Where no speech was found there is nothing to trim to, so the pass goes in whole.
    if (kept.speech.runs.empty()) return {0, total};
    const auto w = kept.speech.windowSize;
    const auto margin = std::size_t(double(kept.result.sampleRate) * Lux::speechMarginSeconds);
    // Runs are counted in windows. With 100-sample windows, speech from window 4 to 9 covers
    // samples 400 to 900, and a margin of 30 widens that to 370 to 930.
    const std::size_t speechStart = kept.speech.runs.front().first * w, speechEnd = kept.speech.runs.back().second * w;
    // The comparison comes before the subtraction because the sizes are unsigned and would wrap
    // for speech that starts within the margin.
    const std::size_t start = first ? 0 : std::min(total, speechStart > margin ? speechStart - margin : 0);
    const std::size_t end = keepsEnd ? total : std::min(speechEnd + margin, total);
    // Keeps the end from falling before the start, since the caller uses the difference as a
    // length.
    return {start, std::max(end, start)};
}

}  // namespace

// Stores its arguments and loads nothing; synthesis throws notInitialized until initialize has
// run.
LuxTtsManager::LuxTtsManager(std::optional<fs::path> directory, std::string variant,
                             std::optional<coreml::MLComputeUnits> computeUnitsOverride, SpanSynthesizer spanSynthesizer)
    : directory_(std::move(directory)), variant_(std::move(variant)), computeUnitsOverride_(computeUnitsOverride),
      scriptedSynthesizer_(std::move(spanSynthesizer)) {}

LuxTtsManager::~LuxTtsManager() = default;

// Throws what initialize throws, so a manager returned from here has its models loaded.
std::unique_ptr<LuxTtsManager> LuxTtsManager::make(std::optional<fs::path> directory, std::string variant,
                                                   std::optional<coreml::MLComputeUnits> computeUnitsOverride) {
    auto manager = std::make_unique<LuxTtsManager>(std::move(directory), std::move(variant), computeUnitsOverride);
    manager->initialize();
    return manager;
}

std::string LuxTtsManager::defaultVariant() { return ModelNames::LuxTts::defaultVariant(); }

bool LuxTtsManager::isAvailable() {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(synthesizer_);
}

void LuxTtsManager::initialize(const DownloadProgressHandler& progressHandler) {
    std::lock_guard lock(mutex_);
    // A repeated call does nothing until unload has cleared the synthesizer.
    if (synthesizer_) return;
    auto store = std::make_shared<LuxTtsModelStore>(directory_, variant_, computeUnitsOverride_);
    // The store is loaded while still a local. If that throws, the members keep their old state
    // and a later call can try again.
    store->loadIfNeeded(progressHandler);
    store_ = store;
    // A scripted synthesizer replaces just the drawing of spans. The store is loaded all the same,
    // because the tokenizer comes from it.
    if (scriptedSynthesizer_) {
        synthesizer_ = scriptedSynthesizer_;
    } else {
        synthesizer_ = [synthesizer = LuxTtsSynthesizer(AppLogger("LuxTtsSynthesizer"), store)](
                           std::span<const std::int32_t> promptTokens, std::span<const std::int32_t> textTokens,
                           std::span<const float> promptSamples, std::uint64_t seed, float speed) {
            return synthesizer.synthesize(promptTokens, textTokens, promptSamples, seed, speed);
        };
    }
    logger_.info("LuxTTS ready (variant: " + variant_ + ")");
}

// Takes no lock of its own here: the holder serializes its calls, and synthesize comes in with
// `mutex_` already held.
std::shared_ptr<const LuxTtsG2p> LuxTtsManager::ensureG2p() { return g2p_.get(); }

// The G2P record stays loaded, and so does the scripted synthesizer, which a later initialize
// installs again.
void LuxTtsManager::unload() {
    std::lock_guard lock(mutex_);
    if (store_) store_->unload();
    store_.reset();
    synthesizer_ = nullptr;
}

// Callers hold `mutex_`, which keeps unload from resetting the store between the check and the
// copy.
std::shared_ptr<LuxTtsModelStore> LuxTtsManager::requireStore() const {
    if (!store_) throw LuxTtsError::notInitialized();
    return store_;
}

std::vector<double> LuxTtsManager::evenPausePositions(int count) {
    std::vector<double> positions;
    // Places each pause in the middle of one of `count` equal parts: 2 gives 0.25 and 0.75. Zero
    // or a negative count gives an empty list and never reaches the division.
    for (int k = 0; k < count; ++k) positions.push_back((double(k) + 0.5) / double(count));
    return positions;
}

LuxTtsSynthesisResult LuxTtsManager::synthesize(const std::string& text, const fs::path& promptAudio,
                                                const std::string& promptTranscript, std::uint64_t seed,
                                                int maxRedraws, float speed) {
    std::lock_guard lock(mutex_);
    // Comes first so that a manager without models fails before the G2P data is loaded.
    const auto store = requireStore();
    const auto g2p = ensureG2p();
    const auto tokenizer = store->tokenizer();
    const auto target = tokenizer.encode(g2p->phonemize(text));
    const auto prompt = tokenizer.encode(g2p->phonemize(promptTranscript));
    // Pause positions are taken from the text as written, not from its phonemes.
    const auto positions = Lc::textPausePositions(text);
    return continuationLocked(target, promptAudio, prompt, seed, maxRedraws, positions, speed);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizePhonemes(const std::string& phonemes, const fs::path& promptAudio,
                                                        const std::string& promptPhonemes, std::uint64_t seed,
                                                        int maxRedraws, float speed, int allowedPauses) {
    std::lock_guard lock(mutex_);
    const auto tokenizer = requireStore()->tokenizer();
    const auto target = tokenizer.encode(phonemes);
    const auto prompt = tokenizer.encode(promptPhonemes);
    // Phonemes come without the original text, so the caller states how many pauses to allow and
    // they are spread evenly.
    return continuationLocked(target, promptAudio, prompt, seed, maxRedraws, evenPausePositions(allowedPauses), speed);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizeTokenIds(std::span<const std::int32_t> tokenIds,
                                                        const fs::path& promptAudio,
                                                        std::span<const std::int32_t> promptTokenIds,
                                                        std::uint64_t seed, int maxRedraws, float speed,
                                                        int allowedPauses) {
    std::lock_guard lock(mutex_);
    return continuationLocked(tokenIds, promptAudio, promptTokenIds, seed, maxRedraws,
                              evenPausePositions(allowedPauses), speed);
}

LuxTtsSynthesisResult LuxTtsManager::synthesizeContinuation(std::span<const std::int32_t> targetTokens,
                                                            const fs::path& promptAudio,
                                                            std::span<const std::int32_t> promptTokens,
                                                            std::uint64_t seed, int maxRedraws,
                                                            std::span<const double> pausePositions, float speed) {
    std::lock_guard lock(mutex_);
    return continuationLocked(targetTokens, promptAudio, promptTokens, seed, maxRedraws, pausePositions, speed);
}

// The caller must hold `mutex_`. It stays held for the whole synthesis, so calls on one manager
// run one after another and unload waits for them.
LuxTtsSynthesisResult LuxTtsManager::continuationLocked(std::span<const std::int32_t> targetTokens,
                                                        const fs::path& promptAudio,
                                                        std::span<const std::int32_t> promptTokens,
                                                        std::uint64_t seed, int maxRedraws,
                                                        std::span<const double> pausePositions, float speed) {
    if (!store_ || !synthesizer_) throw LuxTtsError::notInitialized();
    const AudioConverter converter{static_cast<double>(Lux::sampleRate)};
    std::vector<float> promptSamples;
    // Whatever goes wrong while reading or converting the clip is reported as invalid prompt
    // audio, with its path and cause.
    try {
        promptSamples = converter.resampleAudioFile(promptAudio);
    } catch (const std::exception& error) {
        throw LuxTtsError::invalidPromptAudio("cannot load " + promptAudio.string() + ": " + error.what());
    }
    // Only a warning: the samples are not cut here, and planSpans applies the limit itself when it
    // counts frames.
    if (promptSamples.size() > std::size_t(Lux::maxPromptSamples))
        logger_.warning("LuxTTS prompt is " + oneDecimal(double(promptSamples.size()) / Lux::sampleRate) +
                        " s; only the first " + "5.0" + " s condition the model while the whole " +
                        "transcript sets the duration ratio — trim the clip and transcript to match");
    const auto sets = tokenSets(store_->tokenizer());

    const auto spans = planSpans(targetTokens, promptSamples.size(), promptTokens.size(), speed, sets.breakIds, logger_);
    if (spans.empty()) return {{}, Lux::outputSampleRate, 0, 0, 0, 0, 0};

    std::vector<int> lengths;
    for (const auto& span : spans) lengths.push_back(int(span.size()));
    const auto shares = Lc::distributePauses(lengths, pausePositions);

    // The prompt of the next draw. It starts as the caller's clip and transcript tokens, and each
    // finished span replaces both, so the two must change together.
    std::vector<std::int32_t> stateTokens(promptTokens.begin(), promptTokens.end());
    std::vector<float> stateSamples = std::move(promptSamples);
    std::vector<float> output;
    LuxTtsSynthesisResult single;
    int totalRedraws = 0, totalResidual = 0, firstPromptFrames = 0, generatedFrames = 0;
    const std::size_t count = spans.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& span = spans[i];
        // A span may pause as often as its share of the text's pauses plus the pause marks counted
        // inside it.
        const int allowance = shares[i] + Lc::interiorPauseCount(span, sets.pauseIds, sets.breakIds);
        const std::string label = "span " + std::to_string(i + 1) + "/" + std::to_string(count);
        foundation::checkCancellation();
        // Re-draws add 1, 2 and so on to this value, so the stride between spans keeps their seeds
        // apart as long as there are fewer re-draws than the stride.
        const std::uint64_t spanSeed = seed + Lux::seedStride * std::uint64_t(i);
        // The requested speed applies to the first span alone; later ones are prompted with audio
        // already drawn at that pace.
        const float spanSpeed = i == 0 ? speed : Lux::defaultSpeed;
        // The draw reads the prompt state by reference. That state changes after drawSpan returns,
        // so all attempts for a span share one prompt and differ in their seed.
        SpanPass kept = drawSpan(
            [&](std::uint64_t drawSeed) { return synthesizer_(stateTokens, span, stateSamples, drawSeed, spanSpeed); },
            spanSeed, maxRedraws, allowance, label, logger_);
        totalRedraws += kept.redraws;
        totalResidual += kept.residualPauses;
        if (i == 0) firstPromptFrames = kept.result.promptFrames;
        generatedFrames += kept.result.generatedFrames;
        // A single span is returned as the synthesizer gave it, with no trimming or crossfade.
        if (count == 1) {
            single = std::move(kept.result);
            break;
        }

        const auto& samples = kept.result.samples;
        // Trailing silence stays where a pause belongs: at the end of the text or after a span
        // that ends at a pause.
        const bool keepsEnd = i + 1 == count || Lc::endsAtPause(span, sets.pauseIds, sets.breakIds);
        const auto [start, end] = speechBounds(kept, i == 0, keepsEnd);
        Lc::appendCrossfaded(std::span<const float>(samples).subspan(start, end - start), output, kCrossfadeSamples);

        if (i + 1 < count) {
            stateTokens = span;
            // The next prompt is the whole kept pass, not the trimmed part that went into the
            // output.
            stateSamples = samples;
            // Prompts are expected at the rate the clip was converted to, so a pass at another
            // rate is converted first; an empty one is left alone.
            if (!stateSamples.empty() && kept.result.sampleRate != Lux::sampleRate) {
                try {
                    stateSamples = converter.resample(stateSamples, double(kept.result.sampleRate));
                } catch (const std::exception& error) {
                    throw LuxTtsError::inferenceFailed("continuation prompt resample", error.what());
                }
            }
            Lc::fitPrompt(stateSamples, kept.result.generatedFrames);
        }
    }
    if (count == 1) {
        single.redraws = totalRedraws;
        single.residualPauses = totalResidual;
        return single;
    }
    // Prompt frames are those of the caller's clip, taken from the first span, since later prompts
    // are generated audio. Generated frames, re-draws and residual pauses are sums over the spans.
    return {std::move(output), Lux::outputSampleRate, firstPromptFrames, generatedFrames,
            firstPromptFrames + generatedFrames, totalRedraws, totalResidual};
}

}  // namespace velomir

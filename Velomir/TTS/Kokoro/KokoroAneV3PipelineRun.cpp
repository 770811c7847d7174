// One ANE-v3 synthesis: text encoder (bucket or flexible), durations, alignment, prosody, then
// the decoder bucket with the CPU harmonic source and the source generator, or the flexible
// noise, vocoder and tail.
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Error.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velomir {

namespace {

using coreml::MLMultiArrayDataType;
using coreml::MLShape;
using Tensor = KokoroAneV3Pipeline::Tensor;
namespace tensors = KokoroAneTensors;

// Carries one utterance from token ids to audio samples. synthesize checks its arguments, takes
// the lock and calls run, which chains the models: outputs are fetched by name, converted or
// checked, and fed to the next prediction. The number of acoustic frames is known only after
// PostAlbert; it then fixes the later sizes and chooses between the fast path and the fallback.
// Both paths end in one vector of samples, whose length is checked against that number.
constexpr std::int32_t kSymbols = 178;
constexpr int kBertWidth = 768, kHalfStyle = 128, kStyle = 256, kMaximumTokens = 512;
// The speed is handed over as float16. The two limits are the smallest and the largest positive
// values that type can hold, so an accepted speed turns into neither zero nor infinity.
constexpr float kSmallestSpeed = 5.9604645e-8f, kLargestSpeed = 65504.0f, kWeightValue = 0.0009765625f;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Turns an absent array into an error that names the output, so callers can use the result without
// a null check.
Tensor output(const coreml::MLFeatureProvider& outputs, const std::string& name) {
    auto array = multiArrayOutput(outputs, name);
    if (!array) throw KokoroAneV3Error::missingOutput(name);
    return array;
}

Tensor float16Of(const Tensor& array) { return tensors::float16Copy(array->shape(), *array); }
Tensor float32Of(const Tensor& array) { return tensors::float32Copy(array->shape(), *array); }

std::vector<float> constantValues(std::size_t count, float value) { return std::vector<float>(count, value); }

// The values a run reads from an output, which must hold exactly (or at least) `count`.
std::vector<float> valuesOf(const Tensor& array, const std::string& name, std::size_t count, bool atLeast = false) {
    // The looser check serves padded buckets, which return more than is kept: 5 tokens in bucket
    // 32 need 5 × 768 = 3840 of 24576 values. Checking before the read keeps a short output from
    // being filled up with zeros by a later resize.
    if (atLeast ? array->count() < count : array->count() != count)
        throw KokoroAneV3Error::invalidInput("Invalid model output: " + name);
    return tensors::floatValues(*array);
}

std::vector<std::int32_t> frameDurations(const std::vector<float>& durations) {
    std::vector<std::int32_t> frames;
    frames.reserve(durations.size());
    for (const float value : durations) {
        // NaN needs its own test because both comparisons are false for it, and converting it to
        // an integer would be undefined. The upper limit also catches infinity, and keeps the sum
        // over 512 tokens far from overflow.
        if (std::isnan(value) || value < 0 || value > float(KokoroAneV3Pipeline::maximumFrames))
            throw KokoroAneV3Error::invalidInput("Invalid predicted durations");
        // Halves round away from zero, so 2.5 gives 3 frames. 0.3 rounds to 0 and is raised to 1,
        // so no token vanishes from the alignment.
        frames.push_back(std::max<std::int32_t>(1, std::int32_t(std::round(value))));
    }
    return frames;
}

// The explicit finite tests reject NaN and infinity in the style before they reach a model.
bool validInputs(std::span<const std::int32_t> ids, std::span<const float> style, float speed) {
    return ids.size() >= 2 && ids.size() <= std::size_t(kMaximumTokens) &&
           std::all_of(ids.begin(), ids.end(), [](std::int32_t id) { return id >= 0 && id < kSymbols; }) &&
           style.size() == std::size_t(kStyle) &&
           std::all_of(style.begin(), style.end(), [](float v) { return std::isfinite(v); }) && std::isfinite(speed) &&
           speed >= kSmallestSpeed && speed <= kLargestSpeed;
}

// Returns the first bucket that fits, which is the smallest only because the list ascends. With
// 120 and 200, a size of 120 gives 120, 121 gives 200 and 201 gives none.
std::optional<int> smallestBucket(const std::vector<int>& buckets, long long size) {
    for (const int bucket : buckets)
        if (bucket >= size) return bucket;
    return std::nullopt;
}

}  // namespace

Tensor KokoroAneV3Pipeline::resizeLastAxis(const coreml::MLMultiArray& array, std::int64_t length) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    if (array.dataType() != MLMultiArrayDataType::float16 || (shape.size() != 2 && shape.size() != 3) ||
        shape[0] != 1 || length < 1)
        throw KokoroAneV3Error::invalidInput("Invalid resize shape");
    // A two-axis array is handled as a single channel whose stride is 0.
    const bool channels = shape.size() == 3;
    const std::int64_t channelCount = channels ? shape[1] : 1, oldLength = shape.back();
    MLShape resized = channels ? MLShape{1, channelCount, length} : MLShape{1, length};
    // Only the kept values are written below, so the zero padding relies on this array starting
    // out as zeros.
    auto result = tensors::alignedArray(resized, MLMultiArrayDataType::float16);
    const auto* from = array.data<_Float16>();
    auto* to = result->data<_Float16>();
    // The source may have gaps between its rows or values, so it is read through its strides; the
    // result is written as packed rows of the new length.
    const std::int64_t channelStride = channels ? strides[1] : 0, step = strides.back();
    const std::int64_t kept = std::min(length, oldLength);
    for (std::int64_t c = 0; c < channelCount; ++c)
        for (std::int64_t k = 0; k < kept; ++k) to[c * length + k] = from[c * channelStride + k * step];
    return result;
}

std::shared_ptr<coreml::MLFeatureProvider> KokoroAneV3Pipeline::predict(const std::string& key,
                                                                        std::map<std::string, Tensor> inputs,
                                                                        Timings& timings) const {
    // A null entry is treated like an absent one, since the map can also come ready-made from a
    // caller.
    const auto found = models_.find(key);
    if (found == models_.end() || !found->second) throw KokoroAneV3Error::missingModel(key);
    const auto& model = *found->second;
    // The clock starts before the conversions, so a stage's time includes preparing its inputs.
    const auto started = std::chrono::steady_clock::now();
    const auto& declared = model.modelDescription().inputDescriptionsByName;
    std::map<std::string, coreml::MLFeatureValue> features;
    for (auto& [name, array] : inputs) {
        const auto description = declared.find(name);
        // The model's own declaration decides the type, so the run can pass one array to models of
        // different precision. Names the model does not declare, and inputs of other types such as
        // int32, go through unchanged.
        if (description != declared.end() && description->second.multiArrayConstraint) {
            const auto wanted = description->second.multiArrayConstraint->dataType;
            if (wanted == MLMultiArrayDataType::float16 && array->dataType() != wanted) array = float16Of(array);
            if (wanted == MLMultiArrayDataType::float32 && array->dataType() != wanted) array = float32Of(array);
        }
        features.emplace(name, coreml::MLFeatureValue(array));
    }
    // The last point at which a cancellation can stop this stage; a prediction under way is not
    // interrupted. A stage that is cancelled or fails leaves no timing.
    foundation::checkCancellation();
    auto outputs = model.prediction(coreml::MLDictionaryFeatureProvider(std::move(features)));
    timings[key] = millisecondsSince(started);
    return outputs;
}

KokoroAneV3Pipeline::Result KokoroAneV3Pipeline::synthesize(std::span<const std::int32_t> inputIds,
                                                            std::span<const float> style, float speed) {
    // Checked before the lock, so a bad call fails at once instead of waiting for a running
    // synthesis.
    if (!validInputs(inputIds, style, speed))
        throw KokoroAneV3Error::invalidInput("Expected 2...512 valid tokens, finite 256-value style and positive speed");
    // Held until run returns or throws, so the models and the source serve one call at a time.
    std::lock_guard hold(lock_);
    return run(inputIds, style, speed);
}

KokoroAneV3Pipeline::Result KokoroAneV3Pipeline::run(std::span<const std::int32_t> inputIds,
                                                     std::span<const float> style, float speed) const {
    Result result;
    Timings& timings = result.timings;
    const auto tokens = std::int64_t(inputIds.size());
    const auto ids = tensors::int32Array({1, tokens}, inputIds);
    // Used twice: as the mask of the unpadded inputs and as the start of the padded one.
    const std::vector<std::int32_t> ones(inputIds.size(), 1);
    const auto mask = tensors::int32Array({1, tokens}, ones);
    // Values 128 to 255 go to the duration and prosody models; the first half, below, goes to the
    // stages that form the sound.
    const auto styleS = tensors::float16Array({1, kHalfStyle}, style.subspan(kHalfStyle, kHalfStyle));
    const auto timbre = tensors::float16Array({1, kHalfStyle}, style.first(kHalfStyle));
    const auto speedInput = tensors::float16Array({1}, std::span<const float>(&speed, 1));

    // Text encoder.
    Tensor bert;
    if (const auto bucket = smallestBucket(albertBuckets_, tokens)) {
        // The padding has id 0, which is also a valid token id, so only the mask tells the two
        // apart. 5 tokens in bucket 32 get 27 zeros in both arrays.
        std::vector<std::int32_t> paddedIds(inputIds.begin(), inputIds.end()), paddedMask(ones);
        paddedIds.resize(std::size_t(*bucket), 0);
        paddedMask.resize(std::size_t(*bucket), 0);
        const auto outputs = predict("Albert_" + std::to_string(*bucket),
                                     {{"input_ids", tensors::int32Array({1, *bucket}, paddedIds)},
                                      {"attention_mask", tensors::int32Array({1, *bucket}, paddedMask)}},
                                     timings);
        const std::size_t kept = std::size_t(tokens) * kBertWidth;
        auto values = valuesOf(output(*outputs, "bert_dur"), "bert_dur", kept, true);
        // The values lie token after token, 768 each, so cutting the flat list drops exactly the
        // padded tokens.
        values.resize(kept);
        bert = tensors::float16Array({1, tokens, kBertWidth}, values);
    } else {
        const auto outputs = predict("Albert", {{"input_ids", ids}, {"attention_mask", mask}}, timings);
        // The flexible encoder got inputs of the true length, so nothing has to be trimmed here.
        bert = float16Of(output(*outputs, "bert_dur"));
    }

    // Durations.
    const auto post = predict("PostAlbert",
                              {{"bert_dur", bert}, {"input_ids", ids}, {"attention_mask", mask}, {"style_s", styleS},
                               {"speed", speedInput}},
                              timings);
    // Exactly one value per token is required. The rounded counts, not the raw outputs, go on to
    // the alignment, so its length agrees with the frame total.
    result.predictedDurations = frameDurations(valuesOf(output(*post, "duration"), "duration", std::size_t(tokens)));
    long long frames = 0;
    for (const auto d : result.predictedDurations) frames += d;
    // Two or more tokens with at least one frame each cannot fall below 2, so in practice the
    // upper limit decides: 100 tokens of 21 frames make 2100 and are refused.
    if (frames < 2 || frames > maximumFrames) throw KokoroAneV3Error::invalidInput("Audio exceeds 2000-frame limit");
    // The later sizes follow from this total. For 7 frames: 14 F0 values, 14 × 300 = 4200 source
    // samples, 4200 / 5 + 1 = 841 spectrum columns and 4200 audio samples.
    result.acousticFrames = frames;

    // Alignment and prosody.
    const auto alignment =
        predict("Alignment",
                {{"pred_dur", tensors::int32Array({1, tokens}, result.predictedDurations)},
                 {"d", float16Of(output(*post, "d"))},
                 {"t_en", float16Of(output(*post, "t_en"))}},
                timings);
    const auto asr = float16Of(output(*alignment, "asr"));
    const auto en = float16Of(output(*alignment, "en"));
    const auto prosody = predict("Prosody", {{"en", en}, {"style_s", styleS}}, timings);
    // Kept in the model's own type, because the CPU source and the noise model read it directly
    // and would lose precision through the float16 copy.
    const auto rawF0 = output(*prosody, "F0");
    const auto f0 = float16Of(rawF0);
    const auto energy = float16Of(output(*prosody, "N"));
    // Two values per frame. The check holds for both paths, though only the fast one uses the
    // values.
    const auto pitchValues = valuesOf(rawF0, "F0", std::size_t(2 * frames));

    std::optional<Tensor> vocoderFeatures;  // x_pre for the tail
    std::vector<float> samples;
    // From here the choice is by length alone: a total above the largest decoder bucket takes the
    // fallback.
    if (const auto bucket = smallestBucket(decoderBuckets_, frames)) {
        result.usedFastVocoder = true;
        const auto sourceStarted = std::chrono::steady_clock::now();
        const auto spectrum = source_.sourceSpectrum(source_.harmonicSource(pitchValues));
        // Must equal the column count that sourceSpectrum produces: 600 samples a frame at a step
        // of 5 give 120 columns a frame, plus one.
        const std::int64_t hops = 120 * frames + 1;
        const auto harmonic = tensors::float32Array({1, 2 * KokoroAneV3NativeSource::bins, hops}, spectrum);
        timings["NativeSource"] = millisecondsSince(sourceStarted);

        std::vector<float> decoderMask(std::size_t(*bucket), 0.0f);
        // Marks the real frames with 1 and leaves the padded rest at 0, matching the zeros that
        // resizeLastAxis appends to the inputs.
        std::fill_n(decoderMask.begin(), frames, 1.0f);
        // Pitch and energy have two values per frame, so they are padded to twice the bucket: for
        // 7 frames in bucket 120, from 14 to 240.
        const auto decoded = predict("Decoder_" + std::to_string(*bucket),
                                     {{"asr", resizeLastAxis(*asr, *bucket)},
                                      {"F0_curve", resizeLastAxis(*f0, 2 * *bucket)},
                                      {"N_pred", resizeLastAxis(*energy, 2 * *bucket)},
                                      {"style_timbre", timbre},
                                      {"mask", tensors::float16Array({1, 1, *bucket}, decoderMask)}},
                                     timings);
        // Drops the padded part again, at two columns per frame. resizeLastAxis accepts nothing
        // but float16, so the decoder has to deliver this output in that type.
        const auto features = resizeLastAxis(*output(*decoded, "features"), 2 * frames);

        // Looked up ahead of predict because the declared inputs decide what to build, which makes
        // a separate check for a missing model necessary.
        const auto generator = models_.find("SourceGenerator");
        if (generator == models_.end() || !generator->second) throw KokoroAneV3Error::missingModel("SourceGenerator");
        const auto& declared = generator->second->modelDescription().inputDescriptionsByName;
        std::map<std::string, Tensor> inputs;
        // The generator may come with either of two input sets, told apart by this name: the whole
        // style with three masks, or just the features with the timbre half.
        if (declared.contains("ref_s")) {
            // The masks are all ones because the features are already cut to their true length.
            // For 7 frames they hold 14, 140 and 841 values.
            inputs = {{"x_pre", features},
                      {"har", harmonic},
                      {"ref_s", tensors::float32Array({1, kStyle}, style)},
                      {"mask", tensors::float32Array({1, 1, 2 * frames}, constantValues(std::size_t(2 * frames), 1))},
                      {"mask_x10", tensors::float32Array({1, 1, 20 * frames}, constantValues(std::size_t(20 * frames), 1))},
                      {"mask_x60", tensors::float32Array({1, 1, hops}, constantValues(std::size_t(hops), 1))}};
        } else {
            inputs = {{"features", features}, {"har", harmonic}, {"style_timbre", timbre}};
        }
        // Independent of the choice above. A model that declares this input is given "weights_x60"
        // as well.
        if (const auto weights = declared.find("weights_x10"); weights != declared.end()) {
            const auto& shape = weights->second.multiArrayConstraint ? weights->second.multiArrayConstraint->shape
                                                                     : MLShape{};
            // Tells [1, 1, n] from [1, n, 1] by the second axis. Without a declared shape the
            // second layout is used, and both inputs follow the layout of the first.
            const bool channelFirst = shape.size() > 1 && shape[1] == 1;
            for (const auto& [name, count] : {std::pair<const char*, std::int64_t>{"weights_x10", 20 * frames},
                                              std::pair<const char*, std::int64_t>{"weights_x60", hops}})
                inputs[name] = tensors::float16Array(channelFirst ? MLShape{1, 1, count} : MLShape{1, count, 1},
                                                     constantValues(std::size_t(count), kWeightValue));
        }
        const auto generated = predict("SourceGenerator", std::move(inputs), timings);
        // A generator may finish the audio itself, under either of two names. If it has neither,
        // it must return "x_pre", and the tail stage below completes the work.
        if (auto audio = multiArrayOutput(*generated, "audio"); audio || (audio = multiArrayOutput(*generated, "waveform")))
            samples = tensors::floatValues(*audio);
        else
            vocoderFeatures = output(*generated, "x_pre");
    } else {
        // This path works at the true length, so there is no padding, mask or trimming. The noise
        // model gets float32 inputs, the vocoder float16.
        const auto noise = predict("Noise",
                                   {{"F0_curve", float32Of(rawF0)},
                                    {"style_timbre", tensors::float32Array({1, kHalfStyle}, style.first(kHalfStyle))}},
                                   timings);
        const auto vocoder = predict("Vocoder",
                                     {{"asr", asr},
                                      {"F0_curve", f0},
                                      {"N_pred", energy},
                                      {"style_timbre", timbre},
                                      {"x_source_0", float16Of(output(*noise, "x_source_0"))},
                                      {"x_source_1", float16Of(output(*noise, "x_source_1"))}},
                                     timings);
        vocoderFeatures = output(*vocoder, "x_pre");
    }
    // Shared by both paths: set after the vocoder, or when the generator stopped short of audio.
    // Otherwise the samples are already there and the tail model is not needed.
    if (vocoderFeatures) {
        const auto tail = predict("Tail", {{"x_pre", float32Of(*vocoderFeatures)}}, timings);
        samples = tensors::floatValues(*output(*tail, "audio"));
    }
    // The last check for both paths. 7 frames must give exactly 4200 samples, and a single NaN or
    // infinity rejects the whole result.
    if (samples.size() != std::size_t(samplesPerFrame * frames) ||
        !std::all_of(samples.begin(), samples.end(), [](float v) { return std::isfinite(v); }))
        throw KokoroAneV3Error::invalidInput("Invalid audio output");
    result.samples = std::move(samples);
    return result;
}

}  // namespace velomir

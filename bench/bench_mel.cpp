// Log-mel features of one minute of 16 kHz audio with the default configuration, and the Cohere
// recognizer's normalized front end over the same minute; reports the frames computed per second.
#include "Velomir/ASR/Offline/Cohere/CohereMelFeatures.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> oneMinuteOfTones() {
    std::vector<float> samples(16000 * 60);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000;
        samples[i] = float(0.3 * std::sin(2 * M_PI * 220 * t) + 0.1 * std::sin(2 * M_PI * 1830 * t));
    }
    return samples;
}

void melOfOneMinute(benchmark::State& state, bool frameMajor) {
    const auto samples = oneMinuteOfTones();
    velomir::AudioMelSpectrogram mel;
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto features = frameMajor ? mel.computeFlat(samples) : mel.compute(samples);
        benchmark::DoNotOptimize(features.values.data());
        frames += features.frameCount;
    }
    state.counters["mel_frames_per_second"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_MelComputeOneMinute(benchmark::State& state) { melOfOneMinute(state, false); }
void BM_MelComputeFlatOneMinute(benchmark::State& state) { melOfOneMinute(state, true); }

void BM_CohereMelOneMinute(benchmark::State& state) {
    const auto samples = oneMinuteOfTones();
    const velomir::CohereMelFeatures mel(velomir::CohereMelFeatures::Config::standard());
    std::int64_t frames = 0;
    for (auto _ : state) {
        auto features = mel.compute(samples);
        benchmark::DoNotOptimize(features.mel.data());
        frames += std::int64_t(features.mel.front().size());
    }
    state.counters["mel_frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CohereMelOneMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MelComputeOneMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MelComputeFlatOneMinute)->Unit(benchmark::kMillisecond);

// Log-mel features of one minute of 16 kHz audio with the default configuration (512-point
// transform, 400-sample window, 10 ms hop, 128 bands), in mel-major (`compute`) and frame-major
// (`computeFlat`) order, the Cohere recognizer's normalized front end over the same minute, and
// the Fourier transforms of those frames alone, eight at a time as the front end runs them.
// Counters: mel_frames_per_second, and GFLOP/s of the front end's counted arithmetic per frame
// (arithmeticPerFrame: the transform at the customary 2.5 N log2 N of a real FFT, the
// pre-emphasis, window, powers, band sums and floors; the logarithms are not counted). That
// count at one core's sgemm peak (bench_gemm_peak, one thread) is the front end's arithmetic
// floor.
#include "Platform/Accelerate/EightInputFFT.hpp"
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

// Floating-point operations of one frame, as counted in the file's opening comment.
double arithmeticPerFrame(const velomir::AudioMelSpectrogram& mel) {
    const auto& c = mel.configuration();
    const double n = c.nFFT, bins = double(c.nFFT / 2 + 1);
    double weights = 0;
    for (const auto& row : mel.melFilterbank())
        for (float weight : row) weights += weight != 0;
    return 2.5 * n * std::log2(n) + 2.0 * c.hopLength + c.winLength + 3 * bins + 2 * weights + c.nMels;
}

void countFrames(benchmark::State& state, std::int64_t frames, double operationsPerFrame) {
    state.counters["mel_frames_per_second"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["GFLOP/s"] = benchmark::Counter(1e-9 * operationsPerFrame * double(frames), benchmark::Counter::kIsRate);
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
    countFrames(state, frames, arithmeticPerFrame(mel));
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

// The transforms of one minute's frames alone, as the front end runs them: eight windowed frames
// at a time into their powers, 2.5 N log2 N operations a frame.
void BM_MelTransformOnlyOneMinute(benchmark::State& state) {
    const velomir::AudioMelSpectrogram mel;
    const auto& c = mel.configuration();
    const auto n = std::size_t(c.nFFT), hop = std::size_t(c.hopLength), offset = (n - std::size_t(c.winLength)) / 2;
    const std::size_t lanes = accelerate::EightInputFFT::kInputs, frames = (16000 * 60 + n - std::size_t(c.winLength)) / hop + 1;
    const auto samples = oneMinuteOfTones();
    const auto fft = accelerate::EightInputFFT::make(n);
    std::vector<float> powers(fft->binCount() * lanes);
    std::int64_t done = 0;
    for (auto _ : state) {
        for (std::size_t first = 0; first + lanes <= frames; first += lanes)
            fft->powers({samples, first * hop, hop, mel.hannWindow(), offset}, powers, lanes);
        benchmark::DoNotOptimize(powers.data());
        done += std::int64_t(frames / lanes * lanes);
    }
    countFrames(state, done, 2.5 * double(n) * std::log2(double(n)));
}

}  // namespace

BENCHMARK(BM_CohereMelOneMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MelComputeOneMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MelComputeFlatOneMinute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MelTransformOnlyOneMinute)->Unit(benchmark::kMillisecond);

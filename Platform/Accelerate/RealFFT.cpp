#include "Platform/Accelerate/RealFFT.hpp"

#include <fftw3.h>

#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace accelerate {
namespace {

// FFTW's planner is not thread-safe; only executing a finished plan is.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Each calling thread's double-precision copies of an input batch and its spectra. A vector's
// storage is aligned as FFTW's own allocations are, so the plan's vector code runs on it.
struct Scratch {
    std::vector<double> input;
    std::vector<std::complex<double>> spectra;
};

Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

}  // namespace

struct RealFFT::Plan {
    fftw_plan plan;
};

std::unique_ptr<RealFFT> RealFFT::make(std::size_t length, std::size_t batch) {
    constexpr auto kLargest = std::size_t(std::numeric_limits<int>::max());
    if (length < 1 || batch < 1 || length > kLargest || batch > kLargest / length) return nullptr;
    const std::size_t bins = length / 2 + 1;
    // Planned on FFTW's own (aligned) scratch arrays; FFTW_ESTIMATE leaves them untouched and
    // picks the same plan in every process, so results do not vary from run to run.
    double* in = fftw_alloc_real(length * batch);
    fftw_complex* out = fftw_alloc_complex(bins * batch);
    fftw_plan plan = nullptr;
    if (in && out) {
        std::lock_guard lock(plannerMutex());
        const int size = int(length);
        plan = fftw_plan_many_dft_r2c(1, &size, int(batch), in, nullptr, 1, int(length), out, nullptr, 1, int(bins),
                                      FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
    }
    fftw_free(in);
    fftw_free(out);
    if (!plan) return nullptr;
    return std::unique_ptr<RealFFT>(new RealFFT(length, batch, new Plan{plan}));
}

RealFFT::~RealFFT() {
    std::lock_guard lock(plannerMutex());
    fftw_destroy_plan(plan_->plan);
    delete plan_;
}

void RealFFT::forward(std::span<const float> input, std::span<std::complex<float>> output) const {
    if (input.size() != length_ * batch_ || output.size() != binCount() * batch_)
        throw std::invalid_argument("RealFFT::forward: array sizes do not match the transform");
    Scratch& scratch = threadScratch();
    scratch.input.assign(input.begin(), input.end());
    scratch.spectra.resize(output.size());
    fftw_execute_dft_r2c(plan_->plan, scratch.input.data(), reinterpret_cast<fftw_complex*>(scratch.spectra.data()));
    for (std::size_t k = 0; k < output.size(); ++k)
        output[k] = {float(scratch.spectra[k].real()), float(scratch.spectra[k].imag())};
}

}  // namespace accelerate

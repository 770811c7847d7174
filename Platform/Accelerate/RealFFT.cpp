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

}  // namespace

struct RealFFT::Plan {
    fftwf_plan plan;
};

std::unique_ptr<RealFFT> RealFFT::make(std::size_t length, std::size_t batch) {
    constexpr auto kLargest = std::size_t(std::numeric_limits<int>::max());
    if (length < 1 || batch < 1 || length > kLargest || batch > kLargest / length) return nullptr;
    const std::size_t bins = length / 2 + 1;
    // Planned on scratch arrays with FFTW_UNALIGNED, so later calls may pass any arrays.
    std::vector<float> in(length * batch);
    std::vector<std::complex<float>> out(bins * batch);
    fftwf_plan plan;
    {
        std::lock_guard lock(plannerMutex());
        const int size = int(length);
        plan = fftwf_plan_many_dft_r2c(1, &size, int(batch), in.data(), nullptr, 1, int(length),
                                       reinterpret_cast<fftwf_complex*>(out.data()), nullptr, 1, int(bins),
                                       FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT);
    }
    if (!plan) return nullptr;
    return std::unique_ptr<RealFFT>(new RealFFT(length, batch, new Plan{plan}));
}

RealFFT::~RealFFT() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(plan_->plan);
    delete plan_;
}

void RealFFT::forward(std::span<const float> input, std::span<std::complex<float>> output) const {
    if (input.size() != length_ * batch_ || output.size() != binCount() * batch_)
        throw std::invalid_argument("RealFFT::forward: array sizes do not match the transform");
    // The plan preserves its input, so reading through a non-const pointer is safe.
    fftwf_execute_dft_r2c(plan_->plan, const_cast<float*>(input.data()),
                          reinterpret_cast<fftwf_complex*>(output.data()));
}

}  // namespace accelerate

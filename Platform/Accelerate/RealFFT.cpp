#include "Platform/Accelerate/RealFFT.hpp"

#include <fftw3.h>

#include <limits>
#include <mutex>
#include <stdexcept>

namespace accelerate {
namespace {

// FFTW's planner is not thread-safe; only executing a finished plan is.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    return mutex;
}

// FFTW's own allocation, aligned for its vector code.
template <typename T>
struct FftwArray {
    explicit FftwArray(std::size_t count) : data(static_cast<T*>(fftwf_malloc(sizeof(T) * count))) {
        if (!data) throw std::bad_alloc();
    }
    ~FftwArray() { fftwf_free(data); }
    FftwArray(const FftwArray&) = delete;
    FftwArray& operator=(const FftwArray&) = delete;
    T* data;
};

}  // namespace

// Two plans of one transform: `aligned` may use FFTW's vector code and runs on arrays aligned as
// FFTW's own allocations are (which a std::vector of floats is), `unaligned` runs on any arrays.
struct RealFFT::Plan {
    fftwf_plan aligned = nullptr;
    fftwf_plan unaligned = nullptr;
};

std::unique_ptr<RealFFT> RealFFT::make(std::size_t length, std::size_t batch) {
    constexpr auto kLargest = std::size_t(std::numeric_limits<int>::max());
    if (length < 1 || batch < 1 || length > kLargest || batch > kLargest / length) return nullptr;
    const std::size_t bins = length / 2 + 1;
    // Planned on scratch arrays (FFTW_ESTIMATE leaves them untouched and picks the same plan on
    // every run, so results do not vary from one process to the next).
    FftwArray<float> in(length * batch);
    FftwArray<fftwf_complex> out(bins * batch);
    auto plan = std::make_unique<Plan>();
    {
        std::lock_guard lock(plannerMutex());
        const int size = int(length);
        const auto planned = [&](unsigned alignment) {
            return fftwf_plan_many_dft_r2c(1, &size, int(batch), in.data, nullptr, 1, int(length), out.data, nullptr, 1,
                                           int(bins), FFTW_ESTIMATE | FFTW_PRESERVE_INPUT | alignment);
        };
        plan->aligned = planned(0);
        plan->unaligned = planned(FFTW_UNALIGNED);
    }
    if (!plan->aligned || !plan->unaligned) {
        std::lock_guard lock(plannerMutex());
        if (plan->aligned) fftwf_destroy_plan(plan->aligned);
        if (plan->unaligned) fftwf_destroy_plan(plan->unaligned);
        return nullptr;
    }
    return std::unique_ptr<RealFFT>(new RealFFT(length, batch, plan.release()));
}

RealFFT::~RealFFT() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(plan_->aligned);
    fftwf_destroy_plan(plan_->unaligned);
    delete plan_;
}

void RealFFT::forward(std::span<const float> input, std::span<std::complex<float>> output) const {
    if (input.size() != length_ * batch_ || output.size() != binCount() * batch_)
        throw std::invalid_argument("RealFFT::forward: array sizes do not match the transform");
    // The plans preserve their input, so reading through a non-const pointer is safe.
    auto* in = const_cast<float*>(input.data());
    auto* out = reinterpret_cast<fftwf_complex*>(output.data());
    const bool aligned = fftwf_alignment_of(in) == 0 && fftwf_alignment_of(reinterpret_cast<float*>(out)) == 0;
    fftwf_execute_dft_r2c(aligned ? plan_->aligned : plan_->unaligned, in, out);
}

}  // namespace accelerate

#include "Platform/Accelerate/VectorOps.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

// The logarithm is written once on eight-float vectors and built for AVX2 with FMA and for the
// baseline; the widest the processor runs is bound at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VECTOR_OPS_CLONES [[gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define VECTOR_OPS_CLONES
#endif
#if defined(__GNUC__)  // GCC and Clang
#pragma GCC diagnostic ignored "-Wpsabi"  // vectors pass only between always-inlined helpers
#endif

namespace accelerate {
namespace {

using FloatLanes = float __attribute__((vector_size(32)));
using IntLanes = std::int32_t __attribute__((vector_size(32)));
using UnsignedLanes = std::uint32_t __attribute__((vector_size(32)));

// ln x for eight positive, normal, finite values: x = 2^e m with m in [sqrt(1/2), sqrt(2)),
// ln(m) by the Cephes polynomial of degree 9 in m - 1, and e ln 2 added in two parts. The lanes
// `scaledBy23` marks were subnormals multiplied by 2^23 (their exponent is 23 less).
[[gnu::always_inline]] inline FloatLanes logOfNormalLanes(const FloatLanes& x, const IntLanes& scaledBy23) {
    UnsignedLanes bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Measured from sqrt(1/2)'s bits, the exponent field is e and the mantissa field, put back
    // over sqrt(1/2)'s, is m: no comparison and no doubling.
    constexpr std::uint32_t sqrtHalfBits = 0x3f3504f3;
    const UnsignedLanes offset = bits - sqrtHalfBits;
    const IntLanes exponent = ((IntLanes)offset >> 23) - (scaledBy23 & 23);
    const UnsignedLanes mantissaBits = (offset & 0x007fffff) + sqrtHalfBits;
    FloatLanes m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    m = m - 1.0f;
    // The polynomial by pairs of terms (Estrin's scheme), whose dependency chain is half of
    // Horner's (a vector's latency more than its arithmetic bounds the loop).
    const FloatLanes z = m * m, z2 = z * z, z4 = z2 * z2;
    const FloatLanes q0 = m * -2.4999993993e-1f + 3.3333331174e-1f, q1 = m * -1.6668057665e-1f + 2.0000714765e-1f;
    const FloatLanes q2 = m * -1.2420140846e-1f + 1.4249322787e-1f, q3 = m * -1.1514610310e-1f + 1.1676998740e-1f;
    const FloatLanes p = (q0 + q1 * z) + (q2 + q3 * z) * z2 + z4 * 7.0376836292e-2f;
    const FloatLanes e = __builtin_convertvector(exponent, FloatLanes);
    FloatLanes y = p * (m * z) + e * -2.12194440e-4f - 0.5f * z;
    return m + y + e * 0.693359375f;
}

// ln x for any eight values: subnormals are scaled up first; 0 gives -inf, a negative value or
// NaN gives NaN, +inf gives +inf.
[[gnu::always_inline]] inline FloatLanes logOfLanes(const FloatLanes& x) {
    const FloatLanes zero = FloatLanes{} + 0.0f;
    const IntLanes subnormal = x < std::numeric_limits<float>::min();
    const FloatLanes scaled = subnormal ? x * 8388608.0f : x;  // 2^23
    FloatLanes y = logOfNormalLanes(scaled, subnormal);
    y = x == std::numeric_limits<float>::infinity() ? x : y;
    y = x == zero ? -std::numeric_limits<float>::infinity() : y;
    return x < zero || x != x ? std::numeric_limits<float>::quiet_NaN() : y;
}

// Whether the `count` values from x (a multiple of eight) are all positive, normal and finite.
[[gnu::always_inline]] inline bool allOrdinary(const float* x, std::size_t count) {
    IntLanes ordinary = ~IntLanes{};
    for (std::size_t i = 0; i < count; i += sizeof(FloatLanes) / sizeof(float)) {
        FloatLanes values;
        std::memcpy(&values, x + i, sizeof values);
        ordinary &= (values >= std::numeric_limits<float>::min()) & (values <= std::numeric_limits<float>::max());
    }
    std::uint64_t words[4];
    std::memcpy(words, &ordinary, sizeof words);
    return (words[0] & words[1] & words[2] & words[3]) == ~std::uint64_t(0);
}

VECTOR_OPS_CLONES void logsOf(const float* x, float* out, std::size_t count) {
    constexpr std::size_t lanes = sizeof(FloatLanes) / sizeof(float);
    const std::size_t whole = count / lanes * lanes;
    // Values all positive, normal and finite (as sums of powers over a floor are) take the
    // polynomial alone, without the edge cases' selections.
    const bool ordinary = allOrdinary(x, whole);
    std::size_t i = 0;
    // Two vectors a step, so that their dependency chains overlap.
    for (; ordinary && i + 2 * lanes <= whole; i += 2 * lanes) {
        FloatLanes first, second;
        std::memcpy(&first, x + i, sizeof first);
        std::memcpy(&second, x + i + lanes, sizeof second);
        const FloatLanes firstLogs = logOfNormalLanes(first, IntLanes{}), secondLogs = logOfNormalLanes(second, IntLanes{});
        std::memcpy(out + i, &firstLogs, sizeof firstLogs);
        std::memcpy(out + i + lanes, &secondLogs, sizeof secondLogs);
    }
    for (; i < whole; i += lanes) {
        FloatLanes values;
        std::memcpy(&values, x + i, sizeof values);
        const FloatLanes logs = ordinary ? logOfNormalLanes(values, IntLanes{}) : logOfLanes(values);
        std::memcpy(out + i, &logs, sizeof logs);
    }
    if (i == count) return;
    FloatLanes rest = FloatLanes{} + 1.0f;
    std::memcpy(&rest, x + i, (count - i) * sizeof(float));
    const FloatLanes logs = logOfLanes(rest);
    std::memcpy(out + i, &logs, (count - i) * sizeof(float));
}

void requireSize(bool matches, const char* routine) {
    if (!matches) throw std::invalid_argument(std::string(routine) + ": array sizes do not match");
}

}  // namespace

void multiply(std::span<const float> a, std::span<const float> b, std::span<float> out) {
    requireSize(a.size() == b.size() && a.size() == out.size(), "multiply");
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = a[i] * b[i];
}

void squaredMagnitudes(std::span<const std::complex<float>> z, std::span<float> out) {
    requireSize(z.size() == out.size(), "squaredMagnitudes");
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float re = z[i].real(), im = z[i].imag();
        out[i] = re * re + im * im;
    }
}

void matrixVectorProduct(std::span<const float> matrix, std::span<const float> v,
                         std::span<float> out) {
    requireSize(matrix.size() == out.size() * v.size(), "matrixVectorProduct");
    if (out.empty()) return;
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::Map<const RowMajor> m(matrix.data(), Eigen::Index(out.size()), Eigen::Index(v.size()));
    Eigen::Map<const Eigen::VectorXf> x(v.data(), Eigen::Index(v.size()));
    Eigen::Map<Eigen::VectorXf>(out.data(), Eigen::Index(out.size())).noalias() = m * x;
}

void naturalLog(std::span<const float> x, std::span<float> out) {
    requireSize(x.size() == out.size(), "naturalLog");
    logsOf(x.data(), out.data(), x.size());
}

void scopy(int n, const float* x, int incx, float* y, int incy) {
    if (n <= 0) return;
    const std::ptrdiff_t last = n - 1;
    const float* from = incx < 0 ? x - last * incx : x;
    float* to = incy < 0 ? y - last * incy : y;
    for (std::ptrdiff_t i = 0; i < n; ++i) to[i * incy] = from[i * incx];
}

void transpose(std::span<const float> a, std::size_t rows, std::size_t columns, std::span<float> out) {
    requireSize(a.size() == rows * columns && out.size() == rows * columns, "transpose");
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) out[c * rows + r] = a[r * columns + c];
}

void matrixProduct(std::span<const float> a, std::span<const float> b, std::size_t m, std::size_t k, std::size_t n,
                   std::span<float> out) {
    requireSize(a.size() == m * k && b.size() == k * n && out.size() == m * n, "matrixProduct");
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> left(a.data(), Eigen::Index(m), Eigen::Index(k));
    const Eigen::Map<const RowMajor> right(b.data(), Eigen::Index(k), Eigen::Index(n));
    Eigen::Map<RowMajor>(out.data(), Eigen::Index(m), Eigen::Index(n)).noalias() = left * right;
}

}  // namespace accelerate

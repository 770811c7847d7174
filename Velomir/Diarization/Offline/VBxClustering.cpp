/*
 * Groups feature vectors into speakers by iterating a variational Gaussian mixture, then repairs
 * the speaker count if it breaks given bounds. cluster flattens the features, builds a one-hot
 * responsibility matrix from the warm-start labels and hands both to runVBx, which alternates
 * between speaker models and responsibilities until the bound settles. cluster then reads a hard
 * label per frame off the responsibilities. enforceSpeakerCount is a separate later step that
 * replaces labels and centroids through k-means but keeps the mixture's own numbers.
 */
#include "Velomir/Diarization/Offline/VBxClustering.hpp"

#include "Velomir/Diarization/Offline/KMeansClustering.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace velomir {
namespace {

using RowMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using Vector = Eigen::VectorXd;

constexpr double logTwoPi = 1.8378770664093453;
// A finite starting maximum keeps the value returned by softmaxRow finite for a row of minus
// infinities, which would otherwise enter the ELBO sum.
constexpr double mostNegativeFinite = std::numeric_limits<double>::lowest();

const AppLogger& enforcementLogger() {
    static const AppLogger shared("OfflineVBx");
    return shared;
}

void checkFits(std::size_t value, const char* subject) {
    if (value > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ASRError::processingFailed(std::string(subject) + " exceeds supported range");
}

// Softmax of one row in place; a sum that is not positive and finite makes the row uniform.
// Returns the log of the normaliser (m + ln Z), or m when the row became uniform.
double softmaxRow(double* row, std::size_t count) {
    double m = mostNegativeFinite;
    for (std::size_t s = 0; s < count; ++s) m = std::max(m, row[s]);
    double z = 0;
    for (std::size_t s = 0; s < count; ++s) {
        // Subtracting the maximum first makes the largest exponent 0, so large scores cannot
        // overflow. For {7, 0} the terms are 1 and 0.00091, and the row becomes {0.99909,
        // 0.00091}.
        row[s] = std::exp(row[s] - m);
        z += row[s];
    }
    if (z > 0 && std::isfinite(z)) {
        for (std::size_t s = 0; s < count; ++s) row[s] /= z;
        return m + std::log(z);
    }
    std::fill_n(row, count, 1.0 / static_cast<double>(count));
    return m;
}

// Unlike softmaxRow this rescales the values as they are. A row without weight becomes uniform, so
// each frame enters the iterations with a total of 1.
void normaliseRow(double* row, std::size_t count) {
    double z = 0;
    for (std::size_t s = 0; s < count; ++s) z += row[s];
    if (z > 0 && std::isfinite(z)) {
        for (std::size_t s = 0; s < count; ++s) row[s] /= z;
    } else {
        std::fill_n(row, count, 1.0 / static_cast<double>(count));
    }
}

VBxOutput emptyOutput() { return {}; }

}  // namespace

VBxClustering::VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform)
    : config_(std::move(config)), pldaTransform_(std::move(pldaTransform)) {}

// Matrices are row-major with T frames, S speakers and D dimensions, and the vectors in the inputs
// must hold at least those sizes. S must be at least 1. With maxIterations 0 the result is the
// smoothed warm start, uniform weights and no ELBO.
VBxClustering::Iterations VBxClustering::runVBx(const Inputs& in) {
    checkFits(in.frameCount, "VBx frame count");
    checkFits(in.speakerCount, "VBx speaker count");
    checkFits(in.dimension, "VBx feature dimension");
    const auto T = static_cast<Eigen::Index>(in.frameCount);
    const auto S = static_cast<Eigen::Index>(in.speakerCount);
    const auto D = static_cast<Eigen::Index>(in.dimension);

    RowMatrix gamma = Eigen::Map<const RowMatrix>(in.initialGamma.data(), T, S);
    // Smoothing softens one-hot rows so that a frame can still leave its warm-start speaker: at
    // 7.0 with two speakers, 1 and 0 become about 0.99909 and 0.00091. A negative value skips the
    // step.
    if (in.smoothing >= 0) {
        gamma *= in.smoothing;
        for (Eigen::Index t = 0; t < T; ++t) softmaxRow(gamma.row(t).data(), S);
    }
    for (Eigen::Index t = 0; t < T; ++t) normaliseRow(gamma.row(t).data(), S);
    Vector pi = Vector::Constant(S, 1.0 / static_cast<double>(S));

    Vector phi(D);
    // The floor keeps the variances positive, so the square root below stays real for zero or
    // negative entries.
    for (Eigen::Index d = 0; d < D; ++d) phi[d] = in.psi[d] <= 1e-12 ? 1e-12 : in.psi[d];
    const Vector v = phi.cwiseSqrt();
    const Eigen::Map<const RowMatrix> x(in.features.data(), T, D);
    const RowMatrix rho = x * v.asDiagonal();
    // Log density of each frame under a standard normal. It is the same for all speakers of a row,
    // so it does not shift the responsibilities, but it does enter the ELBO.
    const Vector g = -0.5 * (x.rowwise().squaredNorm().array() + static_cast<double>(D) * logTwoPi);

    const double ratio = in.fa / in.fb;
    RowMatrix invL(S, D), alpha(S, D), logp(T, S);
    Vector lse(T);
    Iterations result;
    result.elbos.reserve(static_cast<std::size_t>(std::max(in.maxIterations, 1)));
    double previous = 0;
    for (int ii = 0; ii < in.maxIterations; ++ii) {
        const Vector counts = gamma.transpose() * Vector::Ones(T);
        for (Eigen::Index s = 0; s < S; ++s)
            for (Eigen::Index d = 0; d < D; ++d) {
                // Posterior precision of a speaker model: the prior's 1 plus the evidence of its
                // frames. With fa 0.07, fb 0.8, 20 frames and phi 9 it is 0.0875 * 20 * 9 + 1 =
                // 16.75, a variance of about 0.06.
                const double q = ratio * counts[s] * phi[d] + 1.0;
                invL(s, d) = q <= 1e-12 ? 1e12 : 1.0 / q;
            }
        // Posterior means, pulled towards 0 when a speaker has little weight. A speaker without
        // frames returns to the prior, with mean 0 and variance 1.
        alpha = ratio * invL.cwiseProduct(gamma.transpose() * rho);
        // Expected squared size of each speaker model. It includes the variance, so an uncertain
        // speaker scores lower than its mean alone would suggest.
        const Vector l = (invL + alpha.cwiseAbs2()) * phi;
        logp = rho * alpha.transpose();
        for (Eigen::Index t = 0; t < T; ++t)
            for (Eigen::Index s = 0; s < S; ++s)
                logp(t, s) = in.fa * (logp(t, s) - 0.5 * l[s] + g[t]);
        for (Eigen::Index t = 0; t < T; ++t) {
            // The floor keeps the logarithm finite for a speaker whose weight has dropped to 0.
            // The weights used here are those of the previous round, uniform in the first.
            for (Eigen::Index s = 0; s < S; ++s) logp(t, s) += std::log(std::max(pi[s], 1e-8));
            lse[t] = softmaxRow(logp.row(t).data(), S);
        }
        // softmaxRow has already turned logp into probabilities in place, so this copies finished
        // responsibilities. The new weights are their column sums, scaled to a total of 1.
        gamma = logp;
        pi = gamma.colwise().sum().transpose();
        const double total = pi.sum();
        if (total > 0 && std::isfinite(total)) pi /= total;
        else pi.setConstant(1.0 / static_cast<double>(S));

        // Sum of the row normalisers plus a penalty of ln(invL) - invL - alpha² + 1 per speaker
        // and dimension. The penalty is 0 for a speaker still at the prior and negative otherwise.
        const double elbo = lse.sum() + 0.5 * in.fb *
                                            (invL.array().log().sum() - invL.sum() -
                                             alpha.cwiseAbs2().sum() + static_cast<double>(S * D));
        result.elbos.push_back(elbo);
        // The first round has no predecessor to compare with, so convergence can end the loop from
        // the second round on.
        if (ii > 0 && std::fabs(elbo - previous) < in.tolerance) break;
        previous = elbo;
    }
    result.gamma.assign(gamma.data(), gamma.data() + gamma.size());
    result.pi.assign(pi.data(), pi.data() + pi.size());
    return result;
}

VBxOutput VBxClustering::cluster(const std::vector<std::vector<double>>& features,
                                 const std::vector<int>& warmStartLabels) const {
    const std::size_t T = features.size();
    if (T == 0) return emptyOutput();
    const std::size_t D = features.front().size();
    if (D == 0) {
        logger_.error("VBx received empty feature vectors");
        return emptyOutput();
    }

    std::vector<double> psi = pldaTransform_.psi();
    // psi has to match the feature length because runVBx reads D entries from it.
    if (psi.size() != D) {
        logger_.warning("PLDA psi dimension (" + std::to_string(psi.size()) +
                        ") mismatches rho dimension (" + std::to_string(D) +
                        "); falling back to identity");
        psi.assign(D, 1.0);
    }

    std::map<int, int> histogram;
    for (std::size_t j = 0; j < warmStartLabels.size() && j < T; ++j) ++histogram[warmStartLabels[j]];
    // The number of distinct labels sets the number of columns, with one column if there are no
    // labels.
    const std::size_t S = std::max<std::size_t>(1, histogram.size());
    std::string histogramText;
    for (const auto& [label, count] : histogram)
        histogramText += (histogramText.empty() ? "" : ", ") + std::to_string(label) + ": " +
                         std::to_string(count);
    logger_.debug("VBx warm start clusters: " + std::to_string(S) + " histogram: [" +
                  (histogramText.empty() ? ":" : histogramText) + "]");

    std::vector<double> flat(T * D);
    // D was taken from the first row and is read from each one, so all rows must share that
    // length.
    for (std::size_t t = 0; t < T; ++t)
        std::copy_n(features[t].begin(), D, flat.begin() + static_cast<std::ptrdiff_t>(t * D));

    // A frame beyond the end of the labels keeps a zero row, which runVBx turns into a uniform
    // one.
    std::vector<double> gamma0(T * S, 0.0);
    if (warmStartLabels.empty()) {
        std::fill(gamma0.begin(), gamma0.end(), 1.0 / static_cast<double>(S));
    } else {
        for (std::size_t j = 0; j < warmStartLabels.size() && j < T; ++j) {
            // The clamp keeps sparse labels inside the matrix: labels {0, 5} give two columns, and
            // label 5 goes to column 1.
            const int column = std::clamp(warmStartLabels[j], 0, static_cast<int>(S) - 1);
            gamma0[j * S + static_cast<std::size_t>(column)] = 1.0;
        }
    }

    Iterations iterations;
    try {
        // The inputs hold references, so flat, psi and gamma0 have to outlive this call.
        iterations = runVBx({flat, T, D, psi, gamma0, S, config_.vbx.maxIterations,
                             config_.vbx.convergenceTolerance, config_.clustering.warmStartFa,
                             config_.clustering.warmStartFb, 7.0});
    } catch (const std::exception& error) {
        logger_.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        // On failure the unsmoothed warm start stands in for the result, which keeps the sizes
        // that the code below relies on.
        iterations = {gamma0, std::vector<double>(S, 1.0 / static_cast<double>(S)), {}};
    }

    VBxOutput output;
    output.gamma.resize(T);
    std::vector<int> hard(T, 0);
    for (std::size_t t = 0; t < T; ++t) {
        const auto begin = iterations.gamma.begin() + static_cast<std::ptrdiff_t>(t * S);
        output.gamma[t].assign(begin, begin + static_cast<std::ptrdiff_t>(S));
        // Equal responsibilities go to the lowest column. With a single column the label stays 0.
        if (S >= 2)
            hard[t] = static_cast<int>(std::max_element(output.gamma[t].begin(), output.gamma[t].end()) -
                                       output.gamma[t].begin());
    }
    output.pi = iterations.pi;
    if (output.pi.empty()) {
        logger_.debug("VBx mixture weights unavailable");
    } else {
        const auto [low, high] = std::minmax_element(output.pi.begin(), output.pi.end());
        logger_.debug("VBx mixture weights \u2013 min: " + numberDescription(*low) +
                      ", max: " + numberDescription(*high) + ", count: " + std::to_string(S));
    }
    output.hardClusters = {std::move(hard)};
    // This counts columns, including those that no frame chose, so it can exceed the number of
    // distinct hard labels.
    output.numClusters = static_cast<int>(S);
    output.elbos = std::move(iterations.elbos);
    return output;
}

VBxOutput VBxClustering::enforceSpeakerCount(
    const VBxOutput& output, const std::vector<std::vector<double>>& embeddings,
    const std::optional<ResolvedSpeakerConstraints>& constraints) const {
    if (!constraints) return output;
    const int lo = constraints->minSpeakers;
    const int hi = constraints->maxSpeakers;
    const int assigned = output.assignedClusterCount();
    // An assigned count outside the bounds decides at once; otherwise the active count is tested
    // too. With bounds 3 to 5, 4 assigned and 1 active, the count is 1 and the target 3.
    const int count = (assigned < lo || assigned > hi) ? assigned : output.activeClusterCount();
    if (lo <= count && count <= hi) return output;
    const int target = count < lo ? lo : hi;
    enforcementLogger().info("Speaker count " + std::to_string(count) + " outside bounds [" +
                             std::to_string(lo) + ", " + std::to_string(hi) +
                             "]; re-clustering to " + std::to_string(target));
    auto kmeans = KMeansClustering::cluster(embeddings, target, 100, 10, 0);
    VBxOutput adjusted;
    // gamma and pi keep their old columns, which may differ in number from the new clusters.
    // wasAdjusted tells centroidsFromVBx to use the k-means centroids instead.
    adjusted.gamma = output.gamma;
    adjusted.pi = output.pi;
    adjusted.hardClusters = {std::move(kmeans.labels)};
    adjusted.centroids = std::move(kmeans.centroids);
    adjusted.numClusters = target;
    adjusted.elbos = output.elbos;
    adjusted.wasAdjusted = true;
    adjusted.originalClusterCount = count;
    return adjusted;
}

}  // namespace velomir

/*
 * Turns timed embeddings into speaker segments and the results derived from them. Embeddings that
 * pass the finite filter drive the clustering: hierarchical labels warm-start VBx, whose output is
 * adjusted to any speaker-count limits and reduced to centroids. The full set of embeddings is
 * then assigned to those centroids, and the resulting table feeds reconstruction. Index i refers
 * to the same entry in the timed list, the embeddings, the chunk indices and the assignments, so
 * none of these may be reordered alone.
 */
#include "Velomir/Diarization/Offline/OfflineClusteringStage.hpp"

#include "Velomir/Diarization/Offline/EmbeddingExport.hpp"
#include "Velomir/Diarization/LinearAssignment.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/Offline/PublicChunkEmbeddings.hpp"
#include "Velomir/Diarization/Offline/SpeakerAssignment.hpp"
#include "Velomir/Diarization/Offline/VBxClustering.hpp"
#include "Velomir/Diarization/AHCClustering.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <chrono>
#include <map>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;


// Keeps the order of the indices, so two lists gathered with the same indices stay aligned.
// Indices are not checked and must be in range.
template <typename T>
std::vector<T> gathered(const std::vector<T>& values, const std::vector<std::size_t>& indices) {
    std::vector<T> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) out.push_back(values[i]);
    return out;
}

// The ordered map sorts by value, so assignments 0, 0, 1, -2 print as [-2: 1, 0: 2, 1: 1].
std::string histogramText(const std::vector<int>& assignments) {
    std::map<int, int> counts;
    for (int a : assignments) ++counts[a];
    std::string text;
    for (const auto& [value, count] : counts)
        text += (text.empty() ? "" : ", ") + std::to_string(value) + ": " + std::to_string(count);
    return "[" + text + "]";
}

}  // namespace

DiarizationResult clusterAndReconstruct(const OfflineDiarizerConfig& config,
                                        const PLDATransform& pldaTransform,
                                        const ClusteringStageInput& input,
                                        const OfflineReconstruction::ReembedSpan& reembedSpan,
                                        const AppLogger& logger) {
    const auto stageStart = Clock::now();
    const auto& timed = input.timedEmbeddings;
    // Later steps rely on at least one entry, so an empty input ends the stage here with an
    // exception.
    if (timed.empty()) throw OfflineDiarizationError::noSpeechDetected();

    std::vector<std::vector<double>> embeddings;
    std::vector<std::vector<double>> rhos;
    std::vector<std::int64_t> chunkIndices;
    embeddings.reserve(timed.size());
    for (const auto& entry : timed) {
        embeddings.emplace_back(entry.embedding256.begin(), entry.embedding256.end());
        rhos.push_back(entry.rho128);
        chunkIndices.push_back(entry.chunkIndex);
    }

    const auto clusteringStart = Clock::now();
    // The one index list filters both embeddings and rhos; VBx works from the rhos while the
    // centroids come from the embeddings, so the two must match entry for entry.
    const auto usable = finiteEmbeddingIndices(embeddings);
    const auto usableEmbeddings = gathered(embeddings, usable);
    const auto usableRhos = gathered(rhos, usable);
    logger.debug("Clustering will use " + std::to_string(usable.size()) + "/" +
                 std::to_string(timed.size()) + " embeddings (NaN filtered)");

    // A lone usable embedding needs no hierarchical pass: it keeps this single label 0. From two
    // upwards the labels are replaced.
    std::vector<int> warmStart = {0};
    if (usableEmbeddings.size() >= 2) {
        const AHCClustering ahc(AppLogger("OfflineAHC"));
        const auto labels = ahc.cluster(usableEmbeddings, config.clustering.threshold);
        warmStart.assign(labels.begin(), labels.end());
    }

    std::optional<ResolvedSpeakerConstraints> constraints;
    const auto& clustering = config.clustering;
    // Without any of the three settings the constraints stay absent. Otherwise they are resolved
    // against the usable count, not the full number of timed entries.
    if (clustering.numSpeakers || clustering.minSpeakers || clustering.maxSpeakers)
        constraints = resolveSpeakerCountConstraints(static_cast<int>(usable.size()),
                                                     clustering.numSpeakers, clustering.minSpeakers,
                                                     clustering.maxSpeakers);
    const VBxClustering vbx(config, pldaTransform);
    const VBxOutput output = vbx.enforceSpeakerCount(vbx.cluster(usableRhos, warmStart),
                                                     usableEmbeddings, constraints);

    auto centroids = centroidsFromVBx(usableEmbeddings, output, warmStart);
    // Guarantees at least one centroid for the assignment below, using the mean over the full list
    // instead of the filtered one.
    if (centroids.empty()) centroids = {*meanCentroid(embeddings)};
    // Constrained assignment also requires that the speaker count was not adjusted and that there
    // are two or more centroids; otherwise each embedding goes through the nearest-centroid path.
    const bool constrained = clustering.constrainedAssignment && !output.wasAdjusted && centroids.size() >= 2;
    std::vector<int> assignments;
    if (constrained) {
        // Each entry is -2 or a centroid index, so it fits an int.
        for (const auto column : groupedAssignment(cosineSimilarityMatrix(embeddings, centroids), chunkIndices))
            assignments.push_back(static_cast<int>(column));
    } else {
        // Takes the unfiltered embeddings, so entries left out of clustering still occupy their
        // place in the assignments.
        assignments = nearestCentroidAssignments(embeddings, centroids);
    }
    const auto table = chunkSpeakerAssignments(input.segmentation, timed, assignments,
                                               static_cast<int>(centroids.size()));
    // Read before reconstruction, so this figure covers filtering through the assignment table,
    // while the stage total below also includes copying the input, reconstruction and exports.
    const double clusteringSeconds = foundation::secondsSince(clusteringStart);
    logger.debug("Clustering completed in " + numberDescription(clusteringSeconds) + "s with " +
                 std::to_string(centroids.size()) + " centroids (assignment histogram: " +
                 histogramText(assignments) + ")");

    const OfflineReconstruction reconstruction(config);
    DiarizationResult result;
    // With re-embedding disabled, a default-constructed span replaces the caller's.
    result.segments = reconstruction.reconstruct(
        input.segmentation, table, centroids,
        config.zeroVoteReembed.enabled ? reembedSpan : OfflineReconstruction::ReembedSpan{});
    // Derived from the finished segments, so it must follow reconstruction.
    result.speakerDatabase = OfflineReconstruction::buildSpeakerDatabase(result.segments);
    if (config.exportSettings.embeddingsPath)
        exportEmbeddings(timed, assignments, *config.exportSettings.embeddingsPath, logger);
    if (config.exposeChunkEmbeddings)
        result.chunkEmbeddings = buildPublicChunkEmbeddings(timed, assignments, logger);
    // Built last so that the stage time includes the optional embedding outputs above.
    result.timings = PipelineTimings::offline(
        input.modelCompilationSeconds, input.audioLoadingSeconds, input.segmentationSeconds,
        input.embeddingExtractionSeconds, clusteringSeconds, input.prepareWallSeconds,
        foundation::secondsSince(stageStart));
    return result;
}

}  // namespace velomir

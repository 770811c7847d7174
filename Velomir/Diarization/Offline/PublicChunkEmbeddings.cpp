/*
 * Joins each timed embedding with the cluster label at the same position to form the records a
 * result exposes.
 */
#include "Velomir/Diarization/Offline/PublicChunkEmbeddings.hpp"

#include <string>
#include <utility>

namespace velomir {

std::vector<ChunkEmbedding> buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                       const std::vector<int>& labels,
                                                       const AppLogger& logger) {
    // The lists are matched by index alone, so with unequal lengths no pairing can be relied on
    // and nothing is returned.
    if (timedEmbeddings.size() != labels.size()) {
        logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" +
                       std::to_string(timedEmbeddings.size()) + ") != assignments.count (" +
                       std::to_string(labels.size()) + "); chunkEmbeddings will be empty");
        return {};
    }
    std::vector<ChunkEmbedding> out;
    out.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& timed = timedEmbeddings[i];
        std::string speaker = "S";
        // Names count from 1, so label 0 becomes S1.
        speaker += std::to_string(labels[i] + 1);
        // The values are passed by position, so their order has to match that of ChunkEmbedding.
        out.push_back({std::move(speaker), timed.chunkIndex, timed.speakerIndex,
                       timed.startTime, timed.endTime, timed.embedding256, timed.rho128});
    }
    return out;
}

}  // namespace velomir

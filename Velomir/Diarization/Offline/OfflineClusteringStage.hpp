#pragma once
// The clustering half of an offline run: prepared embeddings become global speakers (warm start
// by agglomerative clustering, VBx over the PLDA features, optional speaker-count enforcement),
// every local speaker is assigned, and reconstruction rebuilds the turns.
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineReconstruction.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Diarization/Offline/PLDATransform.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <vector>

namespace velomir {

struct ClusteringStageInput {
    const SegmentationOutput& segmentation;
    const std::vector<TimedEmbedding>& timedEmbeddings;
    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double prepareWallSeconds = 0;
};

// Throws OfflineDiarizationError::noSpeechDetected without embeddings, and whatever the
// embedding export throws. `reembedSpan` is used only when zero-vote re-embedding is enabled.
DiarizationResult clusterAndReconstruct(const OfflineDiarizerConfig& config,
                                        const PLDATransform& pldaTransform,
                                        const ClusteringStageInput& input,
                                        const OfflineReconstruction::ReembedSpan& reembedSpan,
                                        const AppLogger& logger);

}  // namespace velomir

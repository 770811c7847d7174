#pragma once
// The hand-over from the preparation half of an offline run (segmentation and embedding
// extraction) to its clustering half.
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"

#include <memory>
#include <vector>

namespace velomir {

class AudioSampleSource;

struct PreparedDiarization {
    std::shared_ptr<const AudioSampleSource> audioSource;  // read again for re-embedding
    SegmentationOutput segmentation;
    std::vector<TimedEmbedding> timedEmbeddings;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double prepareWallSeconds = 0;  // model loading excluded

    std::size_t embeddingCount() const { return timedEmbeddings.size(); }
    int chunkCount() const { return segmentation.numChunks; }
};

}  // namespace velomir

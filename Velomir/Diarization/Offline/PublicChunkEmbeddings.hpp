#pragma once
// The per-chunk embeddings a result may expose, each with its global speaker's label.
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <vector>

namespace velomir {

// Labels are global speaker indices from 0, or -2 for an unassigned embedding ("S-1"). Lists of
// different lengths give an empty list and a warning.
std::vector<ChunkEmbedding> buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                                                       const std::vector<int>& labels,
                                                       const AppLogger& logger);

}  // namespace velomir

#pragma once
// The optional dump of a run's timed embeddings with their cluster labels, as one JSON array.
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <string>
#include <vector>

namespace velomir {

// The JSON array: one object per embedding with the keys chunkIndex, speakerIndex, startFrame,
// endFrame, startTime, endTime, embedding256, rho128, cluster (-1 past the end of `labels`).
std::string embeddingExportPayload(const std::vector<TimedEmbedding>& timedEmbeddings,
                                   const std::vector<int>& labels);

// Writes the payload to `path` (relative to the current folder), replacing any file. Throws
// std::filesystem::filesystem_error when the file cannot be written.
void exportEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                      const std::vector<int>& labels, const std::string& path,
                      const AppLogger& logger);

}  // namespace velomir

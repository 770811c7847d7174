#pragma once
// The pure steps of the clustering stage: which embeddings take part, the speaker-count bounds,
// the global speaker centroids and the assignment of every local speaker to one of them.
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Diarization/Offline/VBxClustering.hpp"

#include <optional>
#include <vector>

namespace velomir {

// An assignment of no global speaker.
constexpr int unassignedSpeaker = -2;

// Indices of the embeddings with only finite values; every index when none qualifies.
std::vector<std::size_t> finiteEmbeddingIndices(const std::vector<std::vector<double>>& embeddings);

ResolvedSpeakerConstraints resolveSpeakerCountConstraints(int usableCount,
                                                          std::optional<int> numSpeakers,
                                                          std::optional<int> minSpeakers,
                                                          std::optional<int> maxSpeakers);

// Centroids in the embedding space: the k-means ones after enforcement, else one per speaker of
// weight above 1e-7 (responsibility-weighted means), else one per warm-start label.
std::vector<std::vector<double>> centroidsFromVBx(const std::vector<std::vector<double>>& embeddings,
                                                  const VBxOutput& output,
                                                  const std::vector<int>& warmStartLabels);
std::vector<std::vector<double>> centroidsFromLabels(const std::vector<std::vector<double>>& embeddings,
                                                     const std::vector<int>& labels);
std::optional<std::vector<double>> meanCentroid(const std::vector<std::vector<double>>& rows);

// Cosines of every row with every centroid (both scaled to unit length).
std::vector<std::vector<double>> cosineSimilarityMatrix(const std::vector<std::vector<double>>& rows,
                                                        const std::vector<std::vector<double>>& centroids);
std::vector<int> nearestCentroidAssignments(const std::vector<std::vector<double>>& rows,
                                            const std::vector<std::vector<double>>& centroids);
// numChunks × numSpeakers global speaker indices, unassignedSpeaker where none.
std::vector<std::vector<int>> chunkSpeakerAssignments(const SegmentationOutput& segmentation,
                                                      const std::vector<TimedEmbedding>& timedEmbeddings,
                                                      const std::vector<int>& assignments,
                                                      int speakerCount);

}  // namespace velomir

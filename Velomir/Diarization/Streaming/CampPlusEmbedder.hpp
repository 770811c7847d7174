#pragma once
// One unit-length speaker embedding of a stretch of 16 kHz speech or of an audio file, from the
// CAM++ model pair, and the cosine similarity of two such embeddings. A second embedding front
// end beside the diarizers' own. One call at a time: the models are never run by two at once.
#include "Velomir/Diarization/Streaming/CampPlusModels.hpp"

#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

namespace velomir {

class CampPlusEmbedder {
public:
    // The preprocessor is given the samples at this scale (16-bit full scale).
    static constexpr float inputScale = 32768.0f;

    explicit CampPlusEmbedder(CampPlusModels models);
    // Fetches the models when missing, then loads them. Blocks.
    static CampPlusEmbedder load(DownloadProgressHandler progressHandler = {},
                                 const RepoDownloader& downloader = hubRepoDownloader());

    // The file converted to 16 kHz mono, then as embed. The converter's errors pass through.
    std::vector<float> embedding(const std::filesystem::path& audioFile);
    // 16 kHz mono samples at full scale 1.0 to an embedding as long as the model's "embedding"
    // output, divided by max(norm, 1e-9): unit length, or all zeros when the model gave zeros.
    // ASRError::processingFailed for no samples (before any model runs) and for an output the
    // models did not give; prediction errors pass through.
    std::vector<float> embed(std::span<const float> samples);

    // The dot product over the shorter length (0 when either is empty): the cosine similarity
    // of two embeddings from embed.
    static float cosineSimilarity(std::span<const float> a, std::span<const float> b);

    const CampPlusModels& models() const { return models_; }

private:
    CampPlusModels models_;
    std::mutex mutex_;
};

}  // namespace velomir

#pragma once
// Projection of 256-value speaker embeddings to 128-value PLDA features through the PldaRho
// model, in batches of at most 32; also carries the across-speaker variances psi.
#include "Velomir/Foundation/AppLogger.hpp"

#include <memory>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class ANEMemoryOptimizer;

class PLDATransform {
public:
    static constexpr int embeddingDimension = 256;
    static constexpr int rhoDimension = 128;
    static constexpr int maxBatchSize = 32;

    // Copies share the model, the psi storage and the buffer pool.
    PLDATransform(std::shared_ptr<const coreml::MLModel> pldaRhoModel, std::vector<double> psi);

    const std::vector<double>& psi() const noexcept { return *psi_; }
    const AppLogger& logger() const noexcept { return logger_; }

    // One rho vector per embedding, in order. Blocks; checks the current cancellation token
    // before every batch. Throws OfflineDiarizationError, CancellationError or a model error.
    std::vector<std::vector<double>> transformBatch(
        const std::vector<std::vector<float>>& embeddings) const;
    std::vector<double> transform(const std::vector<float>& embedding) const;
    // One throw-away prediction on a zero embedding.
    void warmUp() const;

    // 0 for vectors of another length than rhoDimension or of different lengths.
    static double cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b);

private:
    std::vector<std::vector<double>> runModelBatch(
        const std::vector<std::vector<float>>& embeddings, std::size_t start,
        std::size_t count) const;

    std::shared_ptr<const coreml::MLModel> pldaRhoModel_;
    std::shared_ptr<const std::vector<double>> psi_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    AppLogger logger_{"OfflinePLDA"};
};

}  // namespace velomir

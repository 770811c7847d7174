/*
 * Turns speaker embeddings into rho feature rows by running a Core ML model over them in batches.
 * transformBatch checks the lengths, tries a warm-up prediction, then passes consecutive slices to
 * runModelBatch, which packs a slice into one input array and cuts the flat output back into rows;
 * transform takes the same path with a single embedding. Warm-up and real batches both go through
 * predict and so share the input name. cosineSimilarity compares two such rows and needs neither
 * the model nor any shared state.
 */
#include "Velomir/Diarization/Offline/PLDATransform.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::shared_ptr<coreml::MLFeatureProvider> predict(const coreml::MLModel& model,
                                                   const std::shared_ptr<MLMultiArray>& input) {
    ZeroCopyDiarizerFeatureProvider features({{"embedding", MLFeatureValue(input)}});
    // Touch both ends so a lazily mapped buffer is resident before the model reads it.
    if (input->count() > 0) {
        (void)input->value(0);
        (void)input->value(input->count() - 1);
    }
    return model.asyncPrediction(features);
}

}  // namespace

// psi is stored for callers to read and takes no part in the projection itself.
PLDATransform::PLDATransform(std::shared_ptr<const coreml::MLModel> pldaRhoModel,
                             std::vector<double> psi)
    : pldaRhoModel_(std::move(pldaRhoModel)),
      psi_(std::make_shared<const std::vector<double>>(std::move(psi))),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

std::vector<std::vector<double>> PLDATransform::transformBatch(
    const std::vector<std::vector<float>>& embeddings) const {
    if (embeddings.empty()) return {};
    // Every length is checked before the model is touched, so one wrong embedding rejects the
    // whole call with no prediction made.
    for (const auto& embedding : embeddings)
        if (embedding.size() != static_cast<std::size_t>(embeddingDimension))
            throw OfflineDiarizationError::invalidConfiguration(
                "Expected " + std::to_string(embeddingDimension) + "-dim embeddings, got " +
                std::to_string(embedding.size()));
    // The warm-up is optional: its failure is logged and dropped, while an error that comes back
    // in the batches below does reach the caller. It runs on each non-empty call, so even a single
    // embedding costs two predictions.
    try {
        warmUp();
    } catch (const std::exception& error) {
        logger_.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
    std::vector<std::vector<double>> result;
    result.reserve(embeddings.size());
    // Batches are taken and appended in input order, which keeps result[i] the row of
    // embeddings[i]. Cancellation is noticed between batches, and the rows finished by then are
    // discarded with the exception.
    for (std::size_t start = 0; start < embeddings.size(); start += maxBatchSize) {
        foundation::checkCancellation();
        const std::size_t count = std::min<std::size_t>(maxBatchSize, embeddings.size() - start);
        for (auto& row : runModelBatch(embeddings, start, count)) result.push_back(std::move(row));
    }
    return result;
}

std::vector<double> PLDATransform::transform(const std::vector<float>& embedding) const {
    if (embedding.size() != static_cast<std::size_t>(embeddingDimension))
        throw OfflineDiarizationError::invalidConfiguration(
            "Expected " + std::to_string(embeddingDimension) + "-dim embedding, got " +
            std::to_string(embedding.size()));
    auto rows = transformBatch({embedding});
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

void PLDATransform::warmUp() const {
    auto input = memoryOptimizer_->getPooledBuffer(
        "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
        {1, embeddingDimension}, MLMultiArrayDataType::float32);
    // The buffer comes from a pool under a fixed key, so it is zeroed on each call rather than
    // relied on to be empty.
    std::fill_n(input->data<float>(), input->byteLength() / sizeof(float), 0.0f);
    (void)predict(*pldaRhoModel_, input);
}

std::vector<std::vector<double>> PLDATransform::runModelBatch(
    const std::vector<std::vector<float>>& embeddings, std::size_t start,
    std::size_t count) const {
    if (count == 0) return {};
    if (count > static_cast<std::size_t>(maxBatchSize))
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= " +
                                                        std::to_string(maxBatchSize) + ", got " +
                                                        std::to_string(count));
    auto input = memoryOptimizer_->createAlignedArray(
        {static_cast<std::int64_t>(count), embeddingDimension}, MLMultiArrayDataType::float32);
    // Row j starts at j * 256, so value 3 of the third embedding goes to 515. This relies on the
    // length check in transformBatch: a longer embedding would run into the next row and a shorter
    // one would leave a gap.
    for (std::size_t j = 0; j < count; ++j) {
        const auto& embedding = embeddings[start + j];
        for (std::size_t d = 0; d < embedding.size(); ++d)
            input->setValue(j * embeddingDimension + d, embedding[d]);
    }
    const auto output = predict(*pldaRhoModel_, input);
    const auto rho = output->featureValue("rho");
    // Six embeddings need 768 values. A larger output is accepted and its surplus is not read.
    const std::size_t wanted = count * static_cast<std::size_t>(rhoDimension);
    // Anything but a float32 array holding n × rhoDimension values cannot be read as rows.
    if (!rho || rho->type() != coreml::MLFeatureType::multiArray || !rho->multiArrayValue() ||
        rho->multiArrayValue()->dataType() != MLMultiArrayDataType::float32 ||
        rho->multiArrayValue()->count() < wanted)
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    const MLMultiArray& values = *rho->multiArrayValue();
    std::vector<std::vector<double>> rows(count, std::vector<double>(rhoDimension));
    // Division picks the row and remainder the column: flat value 300 becomes rows[2][44].
    for (std::size_t i = 0; i < wanted; ++i) rows[i / rhoDimension][i % rhoDimension] = values.value(i);
    return rows;
}

double PLDATransform::cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) {
    // Comparing a with rhoDimension and b with a covers both lengths, so the loop can index b by
    // the size of a.
    if (a.size() != static_cast<std::size_t>(rhoDimension) || a.size() != b.size()) return 0;
    double dot = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    const double denominator = std::sqrt(aa) * std::sqrt(bb);
    // An all-zero vector has no direction, and dividing by its zero length would give NaN, so it
    // counts as similarity 0.
    if (denominator <= 0) return 0;
    return dot / denominator;
}

}  // namespace velomir

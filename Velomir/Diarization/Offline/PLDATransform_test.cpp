/*
 * Checks batching, row order, length errors and cosine similarity of the PLDA projection with a
 * model computed in code. The model derives each output row from the first value of its embedding,
 * so a row that ends up in the wrong place shows in its numbers.
 */
#include "Velomir/Diarization/Offline/PLDATransform.hpp"

#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/testdata/FunctionModels.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using namespace testmodels;

// rho[j][i] = the first value of embedding j plus i; records the batch sizes.
std::shared_ptr<const coreml::MLModel> pldaModel(std::vector<std::int64_t>& batches, const std::string& output = "rho") {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName["embedding"] = anyArray("embedding");
    d.outputDescriptionsByName[output] = anyArray(output);
    // batches is captured by reference and must outlive the model, while the output name is copied
    // into the callback.
    return model(d, [&batches, output](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        const auto embeddings = input(in, "embedding");
        const std::int64_t n = embeddings->shape()[0];
        batches.push_back(n);
        auto out = floats({n, 128});
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < 128; ++i)
                out->setValue(static_cast<std::size_t>(j * 128 + i), embeddings->value(static_cast<std::size_t>(j * 256)) + i);
        return std::map<std::string, MLFeatureValue>{{output, MLFeatureValue(out)}};
    });
}

TEST(PLDATransform, BatchesOfThirtyTwoInOrder) {
    std::vector<std::int64_t> batches;
    const PLDATransform plda(pldaModel(batches), std::vector<double>(128, 1.0));
    std::vector<std::vector<float>> embeddings;
    // Each embedding is filled with its own index, which makes rows traceable: embedding 69 is the
    // sixth of the last batch and must still come back as row 69, starting with 69.
    for (int j = 0; j < 70; ++j) embeddings.push_back(std::vector<float>(256, static_cast<float>(j)));
    const auto rhos = plda.transformBatch(embeddings);
    EXPECT_EQ(batches, (std::vector<std::int64_t>{1, 32, 32, 6}));  // the warm-up first
    ASSERT_EQ(rhos.size(), 70u);
    EXPECT_EQ(rhos[69][0], 69.0);
    EXPECT_EQ(rhos[40][127], 40.0 + 127);

    batches.clear();
    EXPECT_TRUE(plda.transformBatch({}).empty());
    EXPECT_TRUE(batches.empty());
    // One short embedding among 70 must fail before even the warm-up, so batches stays empty.
    embeddings[5].pop_back();
    try {
        plda.transformBatch(embeddings);
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(), "Invalid configuration: Expected 256-dim embeddings, got 255");
    }
    EXPECT_TRUE(batches.empty());

    // The values come back under another name, so the lookup of rho finds nothing to read. An
    // empty psi does no harm, as the projection doesn't use it.
    const PLDATransform wrong(pldaModel(batches, "other"), {});
    EXPECT_THROW(wrong.transform(std::vector<float>(256, 1.0f)), OfflineDiarizationError);
}

TEST(PLDATransform, CosineSimilarity) {
    const std::vector<double> a(128, 0.5), zero(128, 0.0), short127(127, 0.5);
    EXPECT_DOUBLE_EQ(PLDATransform::cosineSimilarity(a, a), 1.0);
    EXPECT_EQ(PLDATransform::cosineSimilarity(a, short127), 0.0);
    EXPECT_EQ(PLDATransform::cosineSimilarity(zero, a), 0.0);
}

}  // namespace
}  // namespace velomir

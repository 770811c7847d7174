/*
 * Checks how PipelineTimings derives its totals and how timings and chunk embeddings pass through
 * JSON. The JSON tests write a record out, edit the parsed document and hand it back to fromJSON,
 * which shows what reading takes from the text.
 */
#include "Velomir/Diarization/DiarizationResult.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

TEST(PipelineTimings, DerivesBothTotalsFromTheSixStages) {
    // Inference is 3 + 4 + 5 = 12 and processing 1 + 2 + 3 + 4 + 5 + 6 = 21; small whole numbers
    // add exactly in doubles.
    const PipelineTimings t(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(t.segmentationSeconds, 3);
    EXPECT_EQ(t.postProcessingSeconds, 6);
    EXPECT_EQ(t.totalInferenceSeconds, 12);
    EXPECT_EQ(t.totalProcessingSeconds, 21);
    // Added left to right in doubles: 0.1 + 0.2 + 0.3 is not 0.6.
    EXPECT_EQ(PipelineTimings(0, 0, 0.1, 0.2, 0.3, 0).totalInferenceSeconds, (0.1 + 0.2) + 0.3);
}

TEST(PipelineTimings, ReadBackKeepsTheDocumentsTotals) {
    // ordered_json keeps the written order; plain nlohmann::json would sort the keys and put
    // audioLoadingSeconds first.
    auto document = nlohmann::ordered_json::parse(PipelineTimings(1, 2, 3, 4, 5, 6).toJSON());
    EXPECT_EQ(document.begin().key(), "modelCompilationSeconds");  // field order
    // Zeros differ from the derived 12 and 21, so a reader that recomputed the totals would fail
    // here.
    document["totalInferenceSeconds"] = 0;
    document["totalProcessingSeconds"] = 0;
    const auto read = PipelineTimings::fromJSON(document.dump());
    EXPECT_EQ(read.segmentationSeconds, 3);
    EXPECT_EQ(read.totalInferenceSeconds, 0);
    EXPECT_EQ(read.totalProcessingSeconds, 0);
}

TEST(ChunkEmbedding, RoundTripsThroughItsKeyedJSONAndNeedsEveryKey) {
    // Each number has an exact binary form, so the round trip can be compared with ==.
    const ChunkEmbedding embedding{"S2", 7, 1, 10.5, 20.25, std::vector<float>(256, 0.125f),
                                   std::vector<double>(128, -0.5)};
    const auto text = embedding.toJSON();
    EXPECT_EQ(ChunkEmbedding::fromJSON(text), embedding);
    auto document = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& item : document.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"speakerId", "chunkIndex", "speakerIndex", "startTimeSeconds",
                                              "endTimeSeconds", "embedding256", "rho128"}));
    document["extra"] = true;  // ignored
    EXPECT_EQ(ChunkEmbedding::fromJSON(document.dump()), embedding);
    document.erase("rho128");
    EXPECT_THROW(ChunkEmbedding::fromJSON(document.dump()), nlohmann::json::out_of_range);
}

}  // namespace
}  // namespace velomir

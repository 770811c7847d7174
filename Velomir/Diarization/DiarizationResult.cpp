/*
 * Derives totals, shares and the slowest stage from pipeline timings, and converts timings and
 * chunk embeddings to JSON text and back. The public constructor computes both totals from the six
 * stage times, and offline goes through it after working out the post-processing time. fromJSON
 * instead restores the totals as stored. The percentages and the bottleneck read the same stage
 * list, so their names agree.
 */
#include "Velomir/Diarization/DiarizationResult.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

// The names are the keys of stagePercentages and the results of bottleneckStage, and the order
// settles ties in the latter. The two totals are left out, as they would count stages twice.
std::array<std::pair<const char*, double>, 6> stages(const PipelineTimings& t) {
    return {{{"Model Compilation", t.modelCompilationSeconds},
             {"Audio Loading", t.audioLoadingSeconds},
             {"Segmentation", t.segmentationSeconds},
             {"Embedding Extraction", t.embeddingExtractionSeconds},
             {"Speaker Clustering", t.speakerClusteringSeconds},
             {"Post Processing", t.postProcessingSeconds}}};
}

}  // namespace

// Inside the initializers the names mean the parameters, so the totals do not depend on the order
// in which the members are declared. Stage times 1 to 6 give 3 + 4 + 5 = 12 for inference and 21
// for processing.
PipelineTimings::PipelineTimings(double modelCompilationSeconds, double audioLoadingSeconds,
                                 double segmentationSeconds, double embeddingExtractionSeconds,
                                 double speakerClusteringSeconds, double postProcessingSeconds)
    : modelCompilationSeconds(modelCompilationSeconds), audioLoadingSeconds(audioLoadingSeconds),
      segmentationSeconds(segmentationSeconds), embeddingExtractionSeconds(embeddingExtractionSeconds),
      speakerClusteringSeconds(speakerClusteringSeconds), postProcessingSeconds(postProcessingSeconds),
      totalInferenceSeconds(segmentationSeconds + embeddingExtractionSeconds + speakerClusteringSeconds),
      totalProcessingSeconds(modelCompilationSeconds + audioLoadingSeconds + segmentationSeconds +
                             embeddingExtractionSeconds + speakerClusteringSeconds + postProcessingSeconds) {}

PipelineTimings PipelineTimings::offline(double modelCompilationSeconds, double audioLoadingSeconds,
                                         double segmentationSeconds,
                                         double embeddingExtractionSeconds,
                                         double speakerClusteringSeconds, double prepareWallSeconds,
                                         double clusteringHalfWallSeconds) {
    // Wall time that no measured stage accounts for counts as post-processing: walls of 10 and 5
    // with stages of 4, 5 and 3 leave 3. The rest is negative when the stage times add up to more
    // than the walls, and then becomes 0, as does NaN.
    const double rest = (prepareWallSeconds + clusteringHalfWallSeconds) - segmentationSeconds -
                        embeddingExtractionSeconds - speakerClusteringSeconds;
    return PipelineTimings(modelCompilationSeconds, audioLoadingSeconds, segmentationSeconds,
                           embeddingExtractionSeconds, speakerClusteringSeconds,
                           std::isnan(rest) ? 0.0 : std::max(0.0, rest));
}

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> shares;
    // The negated comparison also catches a NaN total. The caller gets an empty map, not six
    // zeros.
    if (!(totalProcessingSeconds > 0)) return shares;
    // A stage of 2 seconds in a total of 8 gets 25.
    for (const auto& [name, seconds] : stages(*this))
        shares[name] = seconds / totalProcessingSeconds * 100.0;
    return shares;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto all = stages(*this);
    // Only a strictly larger time replaces the current best, so the earlier stage wins a tie, and
    // all zeros give "Model Compilation".
    auto best = all.begin();
    for (auto it = all.begin() + 1; it != all.end(); ++it)
        if (it->second > best->second) best = it;
    return best->first;
}

std::string PipelineTimings::toJSON() const {
    // ordered_json keeps the keys in the order written here, where the plain json type would sort
    // them.
    return nlohmann::ordered_json{{"modelCompilationSeconds", modelCompilationSeconds},
                          {"audioLoadingSeconds", audioLoadingSeconds},
                          {"segmentationSeconds", segmentationSeconds},
                          {"embeddingExtractionSeconds", embeddingExtractionSeconds},
                          {"speakerClusteringSeconds", speakerClusteringSeconds},
                          {"postProcessingSeconds", postProcessingSeconds},
                          {"totalInferenceSeconds", totalInferenceSeconds},
                          {"totalProcessingSeconds", totalProcessingSeconds}}
        .dump();
}

// Throws the JSON library's exceptions for malformed text, a missing key or a value that is not a
// number; keys it does not know are ignored.
PipelineTimings PipelineTimings::fromJSON(const std::string& text) {
    const auto json = nlohmann::json::parse(text);
    PipelineTimings t;
    t.modelCompilationSeconds = json.at("modelCompilationSeconds").get<double>();
    t.audioLoadingSeconds = json.at("audioLoadingSeconds").get<double>();
    t.segmentationSeconds = json.at("segmentationSeconds").get<double>();
    t.embeddingExtractionSeconds = json.at("embeddingExtractionSeconds").get<double>();
    t.speakerClusteringSeconds = json.at("speakerClusteringSeconds").get<double>();
    t.postProcessingSeconds = json.at("postProcessingSeconds").get<double>();
    // Read and not recomputed, so a round trip keeps the stored totals even if they differ from
    // the sum of the stages.
    t.totalInferenceSeconds = json.at("totalInferenceSeconds").get<double>();
    t.totalProcessingSeconds = json.at("totalProcessingSeconds").get<double>();
    return t;
}

}  // namespace velomir

namespace velomir {

// dump throws when speakerId is not valid UTF-8.
std::string ChunkEmbedding::toJSON() const {
    nlohmann::ordered_json json;
    json["speakerId"] = speakerId;
    json["chunkIndex"] = chunkIndex;
    json["speakerIndex"] = speakerIndex;
    json["startTimeSeconds"] = startTimeSeconds;
    json["endTimeSeconds"] = endTimeSeconds;
    // Each float widens to a double without loss, so finite values read back unchanged.
    json["embedding256"] = embedding256;
    json["rho128"] = rho128;
    return json.dump();
}

ChunkEmbedding ChunkEmbedding::fromJSON(const std::string& text) {
    const auto json = nlohmann::json::parse(text);
    // The values are matched by position, so they must follow the order of the members. The two
    // indexes share a type, as do the two times, so swapping either pair would still compile.
    return {json.at("speakerId").get<std::string>(),
            json.at("chunkIndex").get<std::int64_t>(),
            json.at("speakerIndex").get<std::int64_t>(),
            json.at("startTimeSeconds").get<double>(),
            json.at("endTimeSeconds").get<double>(),
            json.at("embedding256").get<std::vector<float>>(),
            json.at("rho128").get<std::vector<double>>()};
}

}  // namespace velomir

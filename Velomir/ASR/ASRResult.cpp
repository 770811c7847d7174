#include "Velomir/ASR/ASRResult.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using namespace foundation::jsonread;

float floatNumber(const nlohmann::json& object, const char* key) {
    return static_cast<float>(number(object, key));
}

// An optional member: absent or null gives nothing; present, it must read with `read`.
template <typename T, typename Read>
std::optional<T> optionalMember(const nlohmann::json& object, const char* key, Read read) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return read(*found);
}

std::vector<std::string> stringList(const nlohmann::json& value, const char* key) {
    if (!value.is_array())
        throw foundation::JSONReadError(std::string("\"") + key + "\" is not an array");
    std::vector<std::string> items;
    for (const auto& item : value) {
        if (!item.is_string())
            throw foundation::JSONReadError(std::string("\"") + key + "\" holds a non-string");
        items.push_back(item.get<std::string>());
    }
    return items;
}

}  // namespace

nlohmann::json TokenTiming::toJSON() const {
    return nlohmann::json{{"token", token}, {"tokenId", tokenId}, {"startTime", startTime},
                          {"endTime", endTime}, {"confidence", confidence}};
}

TokenTiming TokenTiming::fromJSON(const nlohmann::json& object) {
    requireObject(object);
    return {string(object, "token"), static_cast<int>(integer(object, "tokenId")),
            number(object, "startTime"), number(object, "endTime"),
            floatNumber(object, "confidence")};
}

nlohmann::json WordTiming::toJSON() const {
    return nlohmann::json{{"word", word}, {"startTime", startTime}, {"endTime", endTime}};
}

WordTiming WordTiming::fromJSON(const nlohmann::json& object) {
    requireObject(object);
    return {string(object, "word"), number(object, "startTime"), number(object, "endTime")};
}

nlohmann::json ASRPerformanceMetrics::toJSON() const {
    nlohmann::json object{{"preprocessorTime", preprocessorTime},
                          {"encoderTime", encoderTime},
                          {"decoderTime", decoderTime},
                          {"totalProcessingTime", totalProcessingTime},
                          {"rtfx", rtfx},
                          {"peakMemoryMB", peakMemoryMB}};
    if (gpuUtilization) object["gpuUtilization"] = *gpuUtilization;
    return object;
}

ASRPerformanceMetrics ASRPerformanceMetrics::fromJSON(const nlohmann::json& object) {
    requireObject(object);
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = number(object, "preprocessorTime");
    metrics.encoderTime = number(object, "encoderTime");
    metrics.decoderTime = number(object, "decoderTime");
    metrics.totalProcessingTime = number(object, "totalProcessingTime");
    metrics.rtfx = floatNumber(object, "rtfx");
    metrics.peakMemoryMB = floatNumber(object, "peakMemoryMB");
    metrics.gpuUtilization =
        optionalMember<float>(object, "gpuUtilization", [](const nlohmann::json& value) {
            if (!value.is_number())
                throw foundation::JSONReadError("\"gpuUtilization\" is not a number");
            return value.get<float>();
        });
    return metrics;
}

float ASRResult::rtfx() const {
    return static_cast<float>(duration) / static_cast<float>(processingTime);
}

ASRResult ASRResult::rescored(std::string newText,
                              std::optional<std::vector<std::string>> detected,
                              std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

nlohmann::json ASRResult::toJSON() const {
    nlohmann::json object{{"text", text},
                          {"confidence", confidence},
                          {"duration", duration},
                          {"processingTime", processingTime}};
    if (tokenTimings) {
        auto& list = object["tokenTimings"] = nlohmann::json::array();
        for (const auto& timing : *tokenTimings) list.push_back(timing.toJSON());
    }
    if (performanceMetrics) object["performanceMetrics"] = performanceMetrics->toJSON();
    if (ctcDetectedTerms) object["ctcDetectedTerms"] = *ctcDetectedTerms;
    if (ctcAppliedTerms) object["ctcAppliedTerms"] = *ctcAppliedTerms;
    return object;
}

ASRResult ASRResult::fromJSON(const nlohmann::json& object) {
    requireObject(object);
    ASRResult result;
    result.text = string(object, "text");
    result.confidence = floatNumber(object, "confidence");
    result.duration = number(object, "duration");
    result.processingTime = number(object, "processingTime");
    result.tokenTimings = optionalMember<std::vector<TokenTiming>>(
        object, "tokenTimings", [](const nlohmann::json& value) {
            if (!value.is_array()) throw foundation::JSONReadError("\"tokenTimings\" is not an array");
            std::vector<TokenTiming> timings;
            for (const auto& item : value) timings.push_back(TokenTiming::fromJSON(item));
            return timings;
        });
    result.performanceMetrics = optionalMember<ASRPerformanceMetrics>(
        object, "performanceMetrics", ASRPerformanceMetrics::fromJSON);
    result.ctcDetectedTerms = optionalMember<std::vector<std::string>>(
        object, "ctcDetectedTerms", [](const auto& value) { return stringList(value, "ctcDetectedTerms"); });
    result.ctcAppliedTerms = optionalMember<std::vector<std::string>>(
        object, "ctcAppliedTerms", [](const auto& value) { return stringList(value, "ctcAppliedTerms"); });
    return result;
}

}  // namespace velomir

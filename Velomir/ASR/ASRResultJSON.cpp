/*
 * Converts results and timings to JSON values and back, with one toJSON and one fromJSON for each
 * type. The result's functions call those of the nested types, so a fault deep inside a timing or
 * the metrics fails the whole read. Required members are read directly, and optional ones pass
 * through a helper that separates absence from a bad value. Numbers bound for a float field are
 * range-checked before they are narrowed.
 */
#include "Velomir/ASR/ASRResultJSON.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace velomir {
namespace {

using namespace foundation::jsonread;

// A number a float holds; one beyond float's range is refused rather than converted, which
// would give no defined value.
float inFloatRange(double value, const char* key) {
    // The comparison is negated so that a NaN is refused along with the infinities. 1e39 is
    // refused, while 3.0e38 is below the largest float and passes.
    if (!(std::abs(value) <= double(std::numeric_limits<float>::max())))
        throw foundation::JSONReadError(std::string("\"") + key + "\" is beyond the range of a float");
    return static_cast<float>(value);
}

// The key serves twice, to find the member and to name it in the range error.
float floatNumber(const nlohmann::json& object, const char* key) { return inFloatRange(number(object, key), key); }

// An optional member: absent or null gives nothing; present, it must read with `read`.
template <typename T, typename Read>
std::optional<T> optionalMember(const nlohmann::json& object, const char* key, Read read) {
    // The reader gets the member's value, not the enclosing object, so it must check the type
    // itself and know the key for its messages.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return read(*found);
}

// One item of the wrong type fails the whole list. An empty array gives an empty list, which stays
// distinct from an absent member.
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

nlohmann::json toJSON(const TokenTiming& value) {
    return nlohmann::json{{"token", value.token}, {"tokenId", value.tokenId}, {"startTime", value.startTime},
                          {"endTime", value.endTime}, {"confidence", value.confidence}};
}

template <>
TokenTiming fromJSON<TokenTiming>(const nlohmann::json& object) {
    requireObject(object);
    // The braces fill the struct by position, so this order must follow the field order of
    // TokenTiming. They are also evaluated left to right, so the first bad member is the one
    // reported.
    return {string(object, "token"), static_cast<int>(integer(object, "tokenId")),
            number(object, "startTime"), number(object, "endTime"),
            floatNumber(object, "confidence")};
}

nlohmann::json toJSON(const WordTiming& value) {
    return nlohmann::json{{"word", value.word}, {"startTime", value.startTime}, {"endTime", value.endTime}};
}

template <>
WordTiming fromJSON<WordTiming>(const nlohmann::json& object) {
    requireObject(object);
    // Filled by position as well: word, start, end.
    return {string(object, "word"), number(object, "startTime"), number(object, "endTime")};
}

nlohmann::json toJSON(const ASRPerformanceMetrics& value) {
    nlohmann::json object{{"preprocessorTime", value.preprocessorTime},
                          {"encoderTime", value.encoderTime},
                          {"decoderTime", value.decoderTime},
                          {"totalProcessingTime", value.totalProcessingTime},
                          {"rtfx", value.rtfx},
                          {"peakMemoryMB", value.peakMemoryMB}};
    // Added only when measured, so a reader can tell an unmeasured value from a measured 0.
    if (value.gpuUtilization) object["gpuUtilization"] = *value.gpuUtilization;
    return object;
}

template <>
ASRPerformanceMetrics fromJSON<ASRPerformanceMetrics>(const nlohmann::json& object) {
    requireObject(object);
    // Assigned by name, so this reader does not depend on the order of the struct's fields.
    ASRPerformanceMetrics metrics;
    metrics.preprocessorTime = number(object, "preprocessorTime");
    metrics.encoderTime = number(object, "encoderTime");
    metrics.decoderTime = number(object, "decoderTime");
    metrics.totalProcessingTime = number(object, "totalProcessingTime");
    metrics.rtfx = floatNumber(object, "rtfx");
    metrics.peakMemoryMB = floatNumber(object, "peakMemoryMB");
    metrics.gpuUtilization =
        optionalMember<float>(object, "gpuUtilization", [](const nlohmann::json& value) {
            // The type test comes before get<double>(), so a string here raises the same
            // JSONReadError as other bad members, not the JSON library's own exception.
            if (!value.is_number())
                throw foundation::JSONReadError("\"gpuUtilization\" is not a number");
            return inFloatRange(value.get<double>(), "gpuUtilization");
        });
    return metrics;
}

nlohmann::json toJSON(const ASRResult& value) {
    nlohmann::json object{{"text", value.text},
                          {"confidence", value.confidence},
                          {"duration", value.duration},
                          {"processingTime", value.processingTime}};
    if (value.tokenTimings) {
        // The assignment yields the stored member, so list refers to the array inside object and
        // the loop fills it in place. Creating the array first means that timings which are
        // present but empty are written as [] and read back as present.
        auto& list = object["tokenTimings"] = nlohmann::json::array();
        for (const auto& timing : *value.tokenTimings) list.push_back(toJSON(timing));
    }
    if (value.performanceMetrics) object["performanceMetrics"] = toJSON(*value.performanceMetrics);
    // The JSON library turns a vector of strings into an array by itself; an empty list is still
    // written.
    if (value.ctcDetectedTerms) object["ctcDetectedTerms"] = *value.ctcDetectedTerms;
    if (value.ctcAppliedTerms) object["ctcAppliedTerms"] = *value.ctcAppliedTerms;
    return object;
}

template <>
ASRResult fromJSON<ASRResult>(const nlohmann::json& object) {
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
            // Each item goes through the full TokenTiming reader, so one malformed timing rejects
            // the result instead of being dropped.
            for (const auto& item : value) timings.push_back(fromJSON<TokenTiming>(item));
            return timings;
        });
    // The metrics reader already takes just the value and checks that it is an object, so it is
    // passed without a wrapper.
    result.performanceMetrics = optionalMember<ASRPerformanceMetrics>(
        object, "performanceMetrics", fromJSON<ASRPerformanceMetrics>);
    // The lambda supplies the key that stringList needs for its error texts.
    result.ctcDetectedTerms = optionalMember<std::vector<std::string>>(
        object, "ctcDetectedTerms", [](const auto& value) { return stringList(value, "ctcDetectedTerms"); });
    result.ctcAppliedTerms = optionalMember<std::vector<std::string>>(
        object, "ctcAppliedTerms", [](const auto& value) { return stringList(value, "ctcAppliedTerms"); });
    return result;
}

}  // namespace velomir

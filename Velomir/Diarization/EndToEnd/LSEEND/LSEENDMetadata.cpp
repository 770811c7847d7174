/*
 * Turns the model's JSON description into a checked record and back. Decoding first brings the
 * keys to one spelling, then reads the integers through a field table, and finally validates
 * ranges, the relations between fields and the size of each derived array. A failure throws
 * initializationFailed, so a caller gets either a complete, validated record or none.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDMetadata.hpp"

#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"
#include "Velomir/Foundation/CheckedProduct.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <map>

namespace velomir {
namespace {

// "enc_n_layers" -> "encNLayers"; a key without underscores stays as it is.
std::string camelCase(const std::string& key) {
    std::string result;
    bool upper = false;
    for (char c : key) {
        if (c == '_') {
            // A leading underscore does not capitalise, so "_n_mels" also becomes "nMels".
            upper = !result.empty();
            continue;
        }
        result += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return result;
}

// The member pointer lets one table drive both reading and range checks. A new integer field needs
// a row here and its own line in encode().
struct IntegerField {
    const char* name;
    std::int64_t LSEENDMetadata::* member;
    std::int64_t minimum;
};

// Each size is bounded on its own first; the array sizes below are products checked for overflow.
constexpr std::int64_t kMaxFieldValue = std::int64_t(1) << 20;

const IntegerField kIntegerFields[] = {
    {"chunkSize", &LSEENDMetadata::chunkSize, 1},       {"maxSpeakers", &LSEENDMetadata::maxSpeakers, 1},
    {"sampleRate", &LSEENDMetadata::sampleRate, 1},     {"maxNspks", &LSEENDMetadata::maxNspks, 1},
    {"hopLength", &LSEENDMetadata::hopLength, 1},       {"winLength", &LSEENDMetadata::winLength, 1},
    {"nMels", &LSEENDMetadata::nMels, 1},               {"contextSize", &LSEENDMetadata::contextSize, 0},
    {"subsampling", &LSEENDMetadata::subsampling, 1},   {"convDelay", &LSEENDMetadata::convDelay, 0},
    {"nUnits", &LSEENDMetadata::nUnits, 1},             {"nHeads", &LSEENDMetadata::nHeads, 1},
    {"encNLayers", &LSEENDMetadata::encNLayers, 1},     {"decNLayers", &LSEENDMetadata::decNLayers, 1},
    {"convKernelSize", &LSEENDMetadata::convKernelSize, 1},
};

[[noreturn]] void refuse(const std::string& what) {
    throw LSEENDError::initializationFailed("Invalid LS-EEND model config: " + what);
}

// An empty product means the multiplication overflowed and is refused like one that is too large.
// The limit is 2^24 = 16777216 elements.
void requireArray(std::initializer_list<std::int64_t> dimensions, const char* what) {
    const auto elements = checkedProduct(dimensions);
    if (!elements || *elements > LSEENDMetadata::maxArrayElements)
        refuse(std::string(what) + " of " + (elements ? std::to_string(*elements) : std::string("too many")) +
               " elements exceeds " + std::to_string(LSEENDMetadata::maxArrayElements));
}

void validate(const LSEENDMetadata& m) {
    if (!std::isfinite(m.frameDurationSeconds) || m.frameDurationSeconds <= 0)
        refuse("frameDurationSeconds must be positive");
    // The ranges come before everything below: they rule out nHeads = 0 ahead of the modulo and
    // keep the size arithmetic within 64 bits.
    for (const auto& field : kIntegerFields) {
        const auto value = m.*field.member;
        if (value < field.minimum || value > kMaxFieldValue)
            refuse(std::string(field.name) + " " + std::to_string(value) + " is outside " +
                   std::to_string(field.minimum) + " ... " + std::to_string(kMaxFieldValue));
    }
    if (m.nUnits % m.nHeads != 0) refuse("nHeads " + std::to_string(m.nHeads) + " does not divide nUnits " + std::to_string(m.nUnits));
    // Keeps the audio queue's nFFT / 2 - hopLength from going negative. It also rules out
    // winLength 1, whose nFFT of 1 halves to 0 while a hop is at least 1.
    if (m.hopLength > m.nFFT() / 2) refuse("hopLength " + std::to_string(m.hopLength) + " exceeds half of nFFT");
    // Keeps the mel queue's contextSize - subsampling + 1 from going negative; contextSize 9 with
    // subsampling 10 just passes, with 0.
    if (m.contextSize + 1 < m.subsampling) refuse("contextSize " + std::to_string(m.contextSize) + " is below subsampling - 1");
    const auto headDim = m.headDim();
    requireArray({m.encNLayers, m.nHeads, headDim, headDim}, "encRetKv");
    requireArray({m.encNLayers, m.convKernelSize, m.nUnits}, "encConvCache");
    requireArray({m.nUnits, 2, m.convDelay}, "cnnWindow");
    requireArray({m.decNLayers, m.maxNspks, m.nHeads, headDim, headDim}, "decRetKv");
    requireArray({m.inputMelFrames(), m.nMels}, "features");
    requireArray({m.chunkSize, m.maxSpeakers}, "probs");
    // Each factor is at most 2^20 and nFFT at most 2^21, so the sum stays in range.
    requireArray({m.hopLength * m.subsampling * m.chunkSize + m.nFFT()}, "audio chunk");
}

}  // namespace

std::int64_t LSEENDMetadata::nFFT() const {
    // The loop starts at 1, so without this a window of 0 would give 1.
    if (winLength <= 0) return 0;
    std::int64_t size = 1;
    while (size < winLength) size *= 2;
    return size;
}

LSEENDMetadata LSEENDMetadata::decode(const std::string& json) {
    // With exceptions off, malformed text parses to a discarded value, which is no object either
    // and so ends in the same error.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_object()) throw LSEENDError::initializationFailed("Model metadata `config` is not a JSON object");
    std::map<std::string, const nlohmann::json*> values;
    // The pointers refer into parsed, which must outlive the map. If both spellings of a key
    // occur, the snake case one wins: nlohmann::json iterates in sorted order and '_' comes after
    // the capitals. Unknown keys are ignored.
    for (const auto& [key, value] : parsed.items()) values[camelCase(key)] = &value;
    auto member = [&](const char* name) -> const nlohmann::json& {
        const auto found = values.find(name);
        if (found == values.end()) throw LSEENDError::initializationFailed(std::string("Missing key `") + name + "` in model metadata config");
        return *found->second;
    };
    LSEENDMetadata metadata;
    for (const auto& field : kIntegerFields) {
        const auto& value = member(field.name);
        // A whole number written as 4.0 is a float to the parser and is refused too.
        if (!value.is_number_integer())
            throw LSEENDError::initializationFailed(std::string("Key `") + field.name + "` in model metadata config is not an integer");
        // Checked while still unsigned, because a value above the signed 64-bit range would change
        // in the conversion. Negative numbers go on to validate(), which reports the allowed
        // range.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(kMaxFieldValue))
            refuse(std::string(field.name) + " is too large");
        metadata.*field.member = value.get<std::int64_t>();
    }
    const auto& duration = member("frameDurationSeconds");
    if (!duration.is_number())
        throw LSEENDError::initializationFailed("Key `frameDurationSeconds` in model metadata config is not a number");
    metadata.frameDurationSeconds = duration.get<float>();
    validate(metadata);
    return metadata;
}

std::string LSEENDMetadata::encode() const {
    // The ordered variant keeps insertion order; plain nlohmann::json would sort the keys.
    nlohmann::ordered_json json;
    json["chunkSize"] = chunkSize;
    // Widened to double exactly, so 0.1f is written as 0.10000000149011612 and decodes to the same
    // float.
    json["frameDurationSeconds"] = frameDurationSeconds;
    json["maxSpeakers"] = maxSpeakers;
    json["sampleRate"] = sampleRate;
    json["maxNspks"] = maxNspks;
    json["hopLength"] = hopLength;
    json["winLength"] = winLength;
    json["nMels"] = nMels;
    json["contextSize"] = contextSize;
    json["subsampling"] = subsampling;
    json["convDelay"] = convDelay;
    json["nUnits"] = nUnits;
    json["nHeads"] = nHeads;
    json["encNLayers"] = encNLayers;
    json["decNLayers"] = decNLayers;
    json["convKernelSize"] = convKernelSize;
    return json.dump();
}

}  // namespace velomir

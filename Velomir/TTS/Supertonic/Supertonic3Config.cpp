#include "Velomir/TTS/Supertonic/Supertonic3Config.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <utility>

namespace velomir {

namespace {

int requiredInteger(const nlohmann::json& object, const char* section, const char* key) {
    const auto& part = object.at(section);
    if (!part.is_object()) throw std::runtime_error(std::string("\"") + section + "\" is not an object");
    if (!part.contains(key)) throw std::runtime_error(std::string("key \"") + section + "." + key + "\" not found");
    const auto& value = part.at(key);
    if (!value.is_number_integer())
        throw std::runtime_error(std::string("\"") + section + "." + key + "\" is not an integer");
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw std::runtime_error(std::string("\"") + section + "." + key + "\" is out of range");
    return static_cast<int>(number);
}

}  // namespace

Supertonic3Config Supertonic3Config::decode(std::string_view json) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& error) {
        throw std::runtime_error(error.what());
    }
    if (!root.is_object()) throw std::runtime_error("tts.json is not an object");
    for (const char* section : {"ae", "ttl"})
        if (!root.contains(section)) throw std::runtime_error(std::string("key \"") + section + "\" not found");
    Supertonic3Config config;
    config.ae.sampleRate = requiredInteger(root, "ae", "sample_rate");
    config.ae.baseChunkSize = requiredInteger(root, "ae", "base_chunk_size");
    config.ttl.chunkCompressFactor = requiredInteger(root, "ttl", "chunk_compress_factor");
    config.ttl.latentDim = requiredInteger(root, "ttl", "latent_dim");
    return config;
}

std::string Supertonic3Config::encode() const {
    nlohmann::ordered_json root;
    root["ae"]["sample_rate"] = ae.sampleRate;
    root["ae"]["base_chunk_size"] = ae.baseChunkSize;
    root["ttl"]["chunk_compress_factor"] = ttl.chunkCompressFactor;
    root["ttl"]["latent_dim"] = ttl.latentDim;
    return root.dump();
}


void Supertonic3Config::validate() const {
    for (const auto& [key, value] : {std::pair{"ae.sample_rate", ae.sampleRate},
                                     {"ae.base_chunk_size", ae.baseChunkSize},
                                     {"ttl.chunk_compress_factor", ttl.chunkCompressFactor},
                                     {"ttl.latent_dim", ttl.latentDim}})
        if (value < 1) throw Supertonic3Error::configLoadFailed(fieldOutOfRange(key, "at least 1", value));
}

std::string Supertonic3Config::describe() const {
    return ConfigFields()
        .add("ae.sample_rate", ae.sampleRate)
        .add("ae.base_chunk_size", ae.baseChunkSize)
        .add("ttl.chunk_compress_factor", ttl.chunkCompressFactor)
        .add("ttl.latent_dim", ttl.latentDim)
        .text();
}
}  // namespace velomir

/*
 * Gathers four Core ML models and the PLDA psi vector into one OfflineDiarizerModels value. load
 * drives the work: it calls the injected loader twice, because the filter bank gets its own
 * compute units, passes the results through required, and then reads psi from the same folder.
 * hubLoader supplies a loader backed by ModelHub, and another callable of the same signature can
 * take its place. A failing step throws, so a caller receives a complete set or none.
 */
#include "Velomir/Diarization/Offline/OfflineDiarizerModels.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"

#include <cmath>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

// Standard base64; characters outside the alphabet are skipped. Nothing for a length that no
// encoding can have.
std::optional<std::vector<std::uint8_t>> decodeBase64(const std::string& text) {
    std::vector<int> sextets;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z') sextets.push_back(c - 'A');
        else if (c >= 'a' && c <= 'z') sextets.push_back(c - 'a' + 26);
        else if (c >= '0' && c <= '9') sextets.push_back(c - '0' + 52);
        else if (c == '+') sextets.push_back(62);
        else if (c == '/') sextets.push_back(63);
    }
    // Padding signs were dropped with the other foreign characters, so the count alone tells how
    // the text ends. One leftover sextet holds 6 bits, too few for a byte, while two or three
    // leftovers give one or two bytes.
    if (sextets.size() % 4 == 1) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // Take "AACAPw==": its sextets are 0, 0, 2, 0, 15, 48. The first group of four gives the bytes
    // 00 00 80. The second has left = 2, is filled up with zero bits and gives the single byte 3F.
    // Read as a little-endian float, the four bytes are 1.0.
    for (std::size_t i = 0; i + 1 < sextets.size(); i += 4) {
        const std::size_t left = std::min<std::size_t>(4, sextets.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) group = (group << 6) | (k < left ? sextets[i + k] : 0);
        // A group of left sextets carries left - 1 whole bytes, taken from the top of the 24 bits
        // downwards; the filler bits are not emitted.
        for (std::size_t k = 0; k + 1 < left; ++k) bytes.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
    }
    return bytes;
}

std::string unitsName(coreml::MLComputeUnits units) {
    switch (units) {
    case coreml::MLComputeUnits::cpuOnly: return ".cpuOnly";
    case coreml::MLComputeUnits::cpuAndGPU: return ".cpuAndGPU";
    case coreml::MLComputeUnits::all: return ".all";
    case coreml::MLComputeUnits::cpuAndNeuralEngine: return ".cpuAndNeuralEngine";
    }
    return ".unknown";
}

// An entry with a null pointer counts as missing too, so a model that passes here can be
// dereferenced. The file name is the lookup key, while the shorter name goes into the error.
std::shared_ptr<const coreml::MLModel> required(
    const std::map<std::string, std::shared_ptr<const coreml::MLModel>>& table, const std::string& file,
    const std::string& name) {
    auto it = table.find(file);
    if (it == table.end() || !it->second) throw OfflineDiarizationError::modelNotLoaded(name);
    return it->second;
}

}  // namespace

// The returned callable owns the progress handler and copies it into a new request per call, so
// load can call it twice and both calls report to the same handler.
OfflineDiarizerModels::ModelSetLoader OfflineDiarizerModels::hubLoader(DownloadProgressHandler progress) {
    return [progress = std::move(progress)](const std::vector<std::string>& names, const std::filesystem::path& folder,
                                            coreml::MLComputeUnits units) {
        ModelHub::LoadRequest request;
        request.repo = Repo::diarizer;
        request.directory = folder;
        request.variant = "offline";
        request.progressHandler = progress;
        std::map<std::string, std::shared_ptr<const coreml::MLModel>> loaded;
        for (auto& [name, model] : ModelHub::loadModelsWithRecovery(request, names, units))
            loaded[name] = std::move(model);
        return loaded;
    };
}

OfflineDiarizerModels OfflineDiarizerModels::load(const ModelSetLoader& loader,
                                                  const std::optional<std::filesystem::path>& folder,
                                                  const std::optional<coreml::MLModelConfiguration>& configuration) {
    const AppLogger logger("OfflineDiarizerModels");
    const auto directory = folder ? *folder : MLModelConfigurationUtils::defaultModelsDirectory();
    logger.info("Loading offline diarization models from " + directory.string());
    const auto started = std::chrono::steady_clock::now();
    // The compute units are the one setting taken from the configuration, and they apply to the
    // first loader call alone.
    const auto units = configuration ? configuration->computeUnits : coreml::MLComputeUnits::all;
    OfflineDiarizerModels models;
    const auto main = loader({"Segmentation.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc"}, directory, units);
    models.segmentationModel = required(main, "Segmentation.mlmodelc", "Segmentation");
    models.embeddingModel = required(main, "Embedding.mlmodelc", "Embedding");
    models.pldaRhoModel = required(main, "PldaRho.mlmodelc", "PldaRho");
    // The map returned by the loader is a temporary that ends with this statement. required hands
    // back a shared_ptr by value, so the model outlives it.
    models.fbankModel = required(loader({"FBank.mlmodelc"}, directory, coreml::MLComputeUnits::cpuOnly),
                                 "FBank.mlmodelc", "FBank");
    // Psi is read after both loader calls, so a parameters file that the loader puts into the
    // folder is already there to be found.
    models.pldaPsi = loadPldaPsi(directory);
    // The time covers both loader calls, with whatever downloading they do, and the reading of
    // psi.
    models.compilationDuration =
        foundation::secondsSince(started);
    logger.info("Offline diarization models ready (compile: " + foundation::fixedDecimal(models.compilationDuration, 3) +
                "s, computeUnits: segmentation/embedding/plda=" + unitsName(units) + ", fbank=.cpuOnly)");
    return models;
}

std::vector<double> OfflineDiarizerModels::loadPldaPsi(const std::filesystem::path& folder) {
    std::optional<std::filesystem::path> file;
    // The order matters: the first candidate that exists is used, and a copy in a later folder is
    // not looked at.
    for (const char* sub : {"", "speaker-diarization", "speaker-diarization-coreml", "speaker-diarization-offline"}) {
        const auto candidate = folder / sub / "plda-parameters.json";
        if (std::filesystem::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (!file)
        throw OfflineDiarizationError::processingFailed("PLDA parameters file not found in " + folder.string());
    // Far above a real file's few KB: a larger one, a pipe or a device is refused before it is read.
    constexpr std::uintmax_t maximumBytes = 64u << 20;
    // Text that is not JSON at all leaves as the JSON library's own exception; the error prepared
    // below is for valid JSON with the wrong layout.
    const auto json = nlohmann::json::parse(foundation::readFileText(*file, maximumBytes));
    const auto undecodable = OfflineDiarizationError::processingFailed("Failed to decode PLDA psi parameters");
    // The document is const, and operator[] on a const object requires the key to exist. The
    // contains and type checks therefore have to come before the access at each level.
    if (!json.is_object() || !json.contains("tensors") || !json["tensors"].is_object()) throw undecodable;
    const auto& tensors = json["tensors"];
    if (!tensors.contains("psi") || !tensors["psi"].is_object()) throw undecodable;
    const auto& psi = tensors["psi"];
    if (!psi.contains("data_base64") || !psi["data_base64"].is_string()) throw undecodable;
    const auto bytes = decodeBase64(psi["data_base64"].get<std::string>());
    if (!bytes) throw undecodable;
    if (bytes->size() < 4) throw OfflineDiarizationError::processingFailed("PLDA psi tensor is empty");
    std::vector<double> values;
    // Four bytes make one value. One to three bytes left over at the end are ignored, so 10 bytes
    // give two values.
    for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
        const float value = foundation::littleEndianFloat(bytes->data() + i);
        if (!std::isfinite(value))
            throw OfflineDiarizationError::processingFailed("PLDA psi tensor holds a value that is not a finite number");
        values.push_back(value);
    }
    return values;
}

}  // namespace velomir

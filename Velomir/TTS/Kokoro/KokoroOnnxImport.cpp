/*
 * Turns an ONNX model and its tokenizer into a folder of stage bundles, a vocabulary and one voice
 * file. The tokenizer is read and filtered first, then the graph is read once, and its shapes are
 * worked out once and shared by the stages. The stages are written one after another, and the two
 * small files come last.
 */
#include "Velomir/TTS/Kokoro/KokoroOnnxImport.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Kokoro/KokoroFixedStyle.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxStages.hpp"

#include <nlohmann/json.hpp>

namespace velomir::KokoroOnnxImport {
namespace {

namespace fs = std::filesystem;
constexpr std::uintmax_t kTokenizerBytes = 4u << 20;

// Gives read errors the vocabulary's own error cases. A file over the limit is told apart from the
// rest; other foundation errors count as a missing vocabulary, even if the file is there.
std::string readText(const fs::path& file, std::uintmax_t limit) {
    try {
        return foundation::readFileText(file, limit);
    } catch (const foundation::FileTooLargeError&) {
        throw KokoroAneError::vocabParseFailed(file, "more than " + std::to_string(limit) + " bytes");
    } catch (const foundation::Error&) {
        throw KokoroAneError::vocabMissing(file);
    }
}

}  // namespace

std::string vocabularyJSON(std::string_view tokenizerJSON) {
    const auto json = nlohmann::json::parse(tokenizerJSON, nullptr, false);
    // Parsing was told not to throw, so bad JSON arrives as a discarded value. The order of the
    // tests matters: operator[] on a const object needs the key to exist, so contains comes before
    // each use.
    if (json.is_discarded() || !json.is_object() || !json.contains("model") || !json["model"].is_object() ||
        !json["model"].contains("vocab") || !json["model"]["vocab"].is_object())
        throw KokoroAneError::invalidVoicePack("tokenizer.json has no model vocabulary");
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    for (const auto& [symbol, id] : json["model"]["vocab"].items()) {
        if (!id.is_number_integer()) continue;
        // Counts code points, not bytes: "ɹ" takes two bytes in UTF-8 but is one symbol and stays,
        // while "ab" is dropped. Entries whose id is no integer are skipped as well, without an
        // error.
        if (unicode::codePoints(symbol).size() != 1) continue;
        vocab[symbol] = id.get<std::int64_t>();
    }
    if (vocab.empty()) throw KokoroAneError::invalidVoicePack("tokenizer.json has no one-symbol entries");
    return vocab.dump(1);
}

KokoroAneVoicePack fixedStylePack() {
    const auto style = kokoroFixedStyle();
    std::vector<float> rows;
    rows.reserve(KokoroAneVoicePack::elementCount);
    // 130560 / 256 gives 510 rows, so the count is exactly what the pack's constructor asks for.
    for (std::size_t row = 0; row < KokoroAneVoicePack::elementCount / kKokoroStyleWidth; ++row)
        rows.insert(rows.end(), style.begin(), style.end());
    return KokoroAneVoicePack(std::move(rows));
}

void writeModelSet(const fs::path& onnxModel, const fs::path& tokenizer, const fs::path& folder,
                   const std::optional<KokoroAneVoicePack>& voice, const std::string& voiceName, const Progress& progress) {
    // An empty std::function throws when called, so the handler is tested first.
    const auto report = [&](double fraction, const std::string& step) {
        if (progress) progress(fraction, step);
    };
    // The vocabulary first: a wrong tokenizer fails before the long part.
    const auto vocabulary = vocabularyJSON(readText(tokenizer, kTokenizerBytes));
    const auto graph = OnnxGraph::read(onnxModel);
    report(0.2, "read " + onnxModel.filename().string());
    const auto shapes = KokoroOnnxStages::graphShapes(graph);
    fs::create_directories(folder);
    constexpr KokoroAneStage kStages[] = {KokoroAneStage::albert, KokoroAneStage::postAlbert, KokoroAneStage::alignment,
                                          KokoroAneStage::prosody, KokoroAneStage::noise, KokoroAneStage::vocoder,
                                          KokoroAneStage::tail};
    for (std::size_t k = 0; k < std::size(kStages); ++k) {
        const auto bundle = std::string(modelFileName(kStages[k]));
        // Removed first so that no file of an earlier bundle stays among the new ones.
        fs::remove_all(folder / bundle);
        KokoroOnnxStages::writeStage(graph, shapes, kStages[k], folder / bundle);
        // The stages fill 0.2 to 0.95: about 0.31 after the first of the seven, 0.95 after the
        // last.
        report(0.2 + 0.75 * double(k + 1) / double(std::size(kStages)), "wrote " + bundle);
    }
    foundation::writeFileAtomically(folder / "vocab.json", vocabulary);
    const auto bytes = (voice ? *voice : fixedStylePack()).floatBytes();
    foundation::writeFileAtomically(folder / (voiceName + ".bin"), bytes);
    report(1.0, "wrote vocab.json and " + voiceName + ".bin");
}

}  // namespace velomir::KokoroOnnxImport

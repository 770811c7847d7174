#pragma once
// The Kokoro phoneme vocabulary (vocab.json: an object of one-character keys to integer ids) and
// the model-set versions. Encoding counts Unicode scalars: at most 510, padded with id 0 on both
// sides, scalars the vocabulary lacks skipped.
#include "Velomir/Foundation/RawValues.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

// legacy: the seven-stage set of the model hub; v3: its bucketed ANE-v3 set; onnx: the seven-stage
// set the package makes from the public ONNX export of Kokoro-82M v1.0, with the English front
// end of espeak-ng and the shipped lexicon (no hub assets).
enum class KokoroAneVersion { legacy, v3, onnx };
constexpr RawValueTable<KokoroAneVersion, 3> rawValueTable(KokoroAneVersion) {
    return {{{{KokoroAneVersion::legacy, "legacy"}, {KokoroAneVersion::v3, "v3"}, {KokoroAneVersion::onnx, "onnx"}}}};
}

struct KokoroAneVocab {
    // One character (as UTF-8) to its id.
    std::unordered_map<std::string, std::int32_t> map;

    // Larger than any vocabulary file; a bigger one is refused before it is read.
    static constexpr std::uintmax_t maximumFileBytes = 4u << 20;

    // Throws KokoroAneError::vocabMissing (no file), vocabParseFailed ("expected top-level JSON
    // object"), VocabularyFileError for text that is not JSON and the file's read error. Entries
    // whose key is not one character or whose value is no 32-bit integer are skipped.
    static KokoroAneVocab load(const std::filesystem::path& file);
    static KokoroAneVocab fromJSON(std::string_view json, const std::filesystem::path& file);

    static std::size_t phonemeCount(std::string_view phonemes);
    // 0, the ids of the known scalars, 0. Throws phonemeSequenceTooLong above 510 scalars.
    std::vector<std::int32_t> encode(std::string_view phonemes) const;
};

}  // namespace velomir

// A recognizer's vocabulary file at its bound (64 MiB) read by the recognizer's loader, in the
// shapes that cost most: as many pieces as a reader holds (1,048,576, each just long enough to
// fill the file), in either form, and pieces as long as a reader takes (4,096 bytes). The counter
// bytes_per_file_byte is the rise of the peak resident memory over the load (the file's text
// included) for each byte of the file; the goal is at most 4.
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "bench/PeakResident.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

enum class VocabularyShape { manyPiecesInAList, manyPiecesByKey, longestPieces };

// The file's text, as close to the bound as its shape allows.
std::string vocabularyText(VocabularyShape shape) {
    const std::size_t bound = velomir::maxTokenVocabularyBytes;
    // Each entry: `"<piece>",` in a list, `"<id>":"<piece>",` by key (ids of 7 digits at most).
    const std::size_t overhead = shape == VocabularyShape::manyPiecesByKey ? 13 : 3;
    const std::size_t pieceLength =
        shape == VocabularyShape::longestPieces ? velomir::maxPieceBytes : (bound - 2) / velomir::maxPiecesById - overhead;
    // The file stays within the bound, the pieces within what a reader holds.
    const std::size_t count = std::min((bound - 2) / (pieceLength + overhead), velomir::maxPiecesById);
    std::string text = shape == VocabularyShape::manyPiecesByKey ? "{" : "[";
    text.reserve(bound);
    for (std::size_t id = 0; id < count; ++id) {
        if (id) text += ',';
        if (shape == VocabularyShape::manyPiecesByKey) text.append("\"").append(std::to_string(id)).append("\":");
        text += '"';
        text.append(pieceLength, char('a' + id % 26));
        text += '"';
    }
    return text + (shape == VocabularyShape::manyPiecesByKey ? "}" : "]");
}

void BM_VocabularyAtItsBound(benchmark::State& state) {
    const auto shape = VocabularyShape(state.range(0));
    const fs::path folder = foundation::Folders::temporary() / ("quendra-bench-vocabulary-" + foundation::UUID().uuidString());
    const fs::path file = folder / "parakeet_vocab.json";
    foundation::writeFileAtomically(file, vocabularyText(shape));
    const double fileBytes = double(fs::file_size(file));
    double most = 0;
    std::size_t pieces = 0;
    for (auto _ : state) {
        const double before = bench::restartPeakResident();
        {
            const auto vocabulary = velomir::AsrModels::loadVocabulary(file);
            pieces = vocabulary.size();
            benchmark::DoNotOptimize(vocabulary);
        }
        most = std::max(most, bench::peakResidentBytes() - before);
    }
    fs::remove_all(folder);
    state.counters["file_MiB"] = fileBytes / double(1 << 20);
    state.counters["pieces"] = double(pieces);
    state.counters["bytes_per_file_byte"] = most / fileBytes;
}
BENCHMARK(BM_VocabularyAtItsBound)
    ->ArgName("shape")
    ->Arg(int(VocabularyShape::manyPiecesInAList))
    ->Arg(int(VocabularyShape::manyPiecesByKey))
    ->Arg(int(VocabularyShape::longestPieces))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

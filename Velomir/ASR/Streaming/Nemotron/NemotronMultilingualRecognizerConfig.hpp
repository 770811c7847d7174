#pragma once
// What a multilingual Nemotron recognizer is made with: the language it is told (none: it finds
// the language itself), the chunk of the variant it loads, whether the decoder starts from the
// language's tag, whether the final text is closed with a stop, and the variant folder as it
// stands (none: the language's variant at the chunk, fetched into the model cache).
#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

struct NemotronMultilingualRecognizerConfig {
    std::optional<std::string> language;
    int chunkMs = 1120;
    bool forcedPrefix = false;
    bool appendTerminalPunctuation = false;
    std::optional<std::filesystem::path> models;

    // ASRError::processingFailed for a chunk below 1 ms or a language that is no code (ASCII
    // letters, digits, '-' and '_', 1 to 16 of them).
    void validate() const;
    // "language=auto, chunkMs=1120, forcedPrefix=false, appendTerminalPunctuation=false, models=none".
    std::string describe() const;
};

}  // namespace velomir

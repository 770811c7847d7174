/*
 * Writes a second model set by giving other sizes to the shared Chatterbox writers, and adds its
 * own byte-level tokenizer files. One language model pair and one tables file serve both
 * capacities, while flow and vocoder are written once for each. The large default tables are built
 * once and kept for the rest of the process.
 */
#include "tools/mlbundle/ChatterboxNanoBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"
#include "tools/mlbundle/Safetensors.hpp"

#include <nlohmann/json.hpp>

namespace mlbundle {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t nanoHidden = 768, nanoTextRows = 50276, nanoSpeechRows = 6563;

// Two bytes per half float: the 50276 text rows alone take 77223936 bytes.
std::string halfZeros(std::int64_t rows) { return std::string(static_cast<std::size_t>(rows * nanoHidden * 2), '\0'); }

}  // namespace

// Single symbols take ids 0 to 57: a-z from 0, A-Z from 26, the blank symbol at 52.
std::string chatterboxNanoVocabJSON() {
    nlohmann::json vocab = nlohmann::json::object();
    int id = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) vocab[std::string(1, letter)] = id++;
    for (char letter = 'A'; letter <= 'Z'; ++letter) vocab[std::string(1, letter)] = id++;
    for (const char* symbol : {"\u0120", ".", ",", "!", "?", "'"}) vocab[symbol] = id++;
    // With the merges, "Hello world" comes out as 300, 301, 14, 302, 303, 304.
    vocab["He"] = 300;
    vocab["ll"] = 301;
    vocab["\u0120w"] = 302;
    vocab["or"] = 303;
    vocab["ld"] = 304;
    return vocab.dump(2);
}

// The repeated "l l" shows which rank a reader keeps: in "lld" the first rank joins "ll" before
// "ld", while letting the later line win would join "ld" first.
std::string chatterboxNanoMerges() { return "#version: 0.2\nH e\nl l\n\u0120 w\no r\nl d\nl l\n"; }

std::string chatterboxNanoAddedTokensJSON() { return nlohmann::json{{"<|endoftext|>", 50256}}.dump(2); }

std::string chatterboxNanoTablesFile(std::int64_t extraSpeechRows) {
    return safetensorsFile({
        {"text_emb", "F16", {nanoTextRows, nanoHidden}, halfZeros(nanoTextRows)},
        {"speech_emb",
         "F16",
         {nanoSpeechRows + extraSpeechRows, nanoHidden},
         halfZeros(nanoSpeechRows + extraSpeechRows)},
    });
}

// Built on the first call; the reference stays valid until the program exits.
const std::string& chatterboxNanoTables() {
    static const std::string bytes = chatterboxNanoTablesFile();
    return bytes;
}

std::string chatterboxNanoVoiceFile(const ChatterboxNanoBundles& layout) {
    return chatterboxVoiceFile(layout.conditioning, nanoHidden, layout.promptTokens);
}

void writeChatterboxNanoBundles(const fs::path& repositoryFolder, const ChatterboxNanoBundles& layout) {
    fs::create_directories(repositoryFolder / "tables");
    fs::create_directories(repositoryFolder / "tokenizer");
    // One position besides conditioning and text, so L = 19 with 8 conditioning rows leaves 10
    // text tokens. Stop token 6562 is the last of the 6563 columns. With attention false, the
    // writers don't read the final conditioning field.
    const ChatterboxLanguageModelShape shape{1,
                                             512,
                                             nanoHidden,
                                             nanoSpeechRows,
                                             1536,
                                             12,
                                             {1, 12, 1536, 64},
                                             layout.conditioning + 1,
                                             false,
                                             layout.conditioning};
    writeChatterboxLanguageModel(repositoryFolder / "T3Nano-Prefill-T512-M1536-fp16.mlmodelc",
                                 repositoryFolder / "T3Nano-Decode-M1536-fp16-stateful.mlmodelc", shape);
    // Each flow's frames must match its vocoder's: 1000, then 2000 for the larger capacity.
    writeChatterboxFlow(repositoryFolder / "FlowMean-N500-fp16.mlmodelc", 500, 1000);
    writeChatterboxVocoder(repositoryFolder / "HiFT-T1000-fp16.mlmodelc", 1000);
    writeChatterboxFlow(repositoryFolder / "FlowMean-N1000-fp16.mlmodelc", 1000, 2000);
    writeChatterboxVocoder(repositoryFolder / "HiFT-T2000-fp16.mlmodelc", 2000);
    const std::string& tables = chatterboxNanoTables();
    writeFile(repositoryFolder / "tables" / "tables.safetensors", tables.data(), tables.size());
    const std::string voice = chatterboxNanoVoiceFile(layout);
    writeFile(repositoryFolder / "tables" / "voice-default.safetensors", voice.data(), voice.size());
    writeTextFile(repositoryFolder / "tokenizer" / "vocab.json", chatterboxNanoVocabJSON());
    writeTextFile(repositoryFolder / "tokenizer" / "merges.txt", chatterboxNanoMerges());
    writeTextFile(repositoryFolder / "tokenizer" / "added_tokens.json", chatterboxNanoAddedTokensJSON());
}

}  // namespace mlbundle

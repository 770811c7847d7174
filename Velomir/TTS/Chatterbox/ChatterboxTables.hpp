#pragma once
// The typed views of the Chatterbox tables and voice files: the multilingual text and speech
// embedding tables, Nano's two tables and the built-in voice's conditioning, each read from its
// safetensors file through the package's reader (SafetensorsFile) and checked against the sizes
// the engine indexes with. Failures are ChatterboxError::malformedAsset, a defect of the file
// worded "<file>: <the reader's defect>" ("voice.safetensors: safetensors file holds 5 bytes
// after its last tensor").
#include "Velomir/Foundation/SafetensorsFile.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace velomir {

// A row-major table of floats: row r is values[r × cols, (r + 1) × cols).
struct ChatterboxTable {
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    std::vector<float> values;
    std::span<const float> row(std::int64_t r) const {
        return std::span<const float>(values).subspan(static_cast<std::size_t>(r * cols),
                                                      static_cast<std::size_t>(cols));
    }
    bool operator==(const ChatterboxTable&) const = default;
};

namespace ChatterboxFile {

// The file mapped and checked; `<file>` in the messages is its last path component.
SafetensorsFile open(const std::filesystem::path& url);
// A floating tensor as a table: leading ones dropped, cols the last dimension left (1 when none),
// rows the product of the others; malformedAsset when it is missing, not floating or holds a
// value that is not a finite number.
ChatterboxTable table(const SafetensorsFile& file, const std::string& name);
// An "I32" tensor.
std::vector<std::int32_t> int32s(const SafetensorsFile& file, const std::string& name);

}  // namespace ChatterboxFile

struct ChatterboxTables {
    using Table = ChatterboxTable;

    struct Voice;

    // Nano's tables file: "text_emb", "speech_emb".
    struct Nano {
        Table textEmb;
        Table speechEmb;
        explicit Nano(const std::filesystem::path& url);
        Nano() = default;
        // 768 columns, at least 50276 text and 6563 speech rows ("tables dimensions mismatch");
        // the voice as validate() below checks it, at 768 conditioning columns. Tables first.
        void validate(const Voice& voice) const;
    };

    // A voice file: "t3_cond_emb", "prompt_feat", "prompt_token" (I32), "embedding".
    struct Voice {
        Table condEmb;
        std::vector<std::int32_t> promptTokens;
        Table promptFeat;              // 80 values per mel frame, two frames per prompt token
        std::vector<float> embedding;  // the 192-value speaker embedding
        explicit Voice(const std::filesystem::path& url);
        Voice() = default;
    };

    Table textEmb;
    Table speechEmb;
    Table textPos;
    Table speechPos;

    // The multilingual tables file: "text_emb", "speech_emb", "text_pos_emb", "speech_pos_emb".
    explicit ChatterboxTables(const std::filesystem::path& url);
    ChatterboxTables() = default;

    // 1024 columns everywhere, at least 2454 text, 8194 speech, 256 text-position and 1024
    // speech-position rows ("tables dimensions mismatch"); a voice of 1024 conditioning columns,
    // at most 1000 prompt frames of 80, two per prompt token, and 192 embedding values ("voice
    // dimensions mismatch"). The tables are checked first.
    void validate(const Voice& voice) const;
};

}  // namespace velomir

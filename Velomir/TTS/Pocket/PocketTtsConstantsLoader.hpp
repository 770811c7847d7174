#pragma once
// Reads a Pocket language pack's constants folder and its voice files ("<voice>.safetensors",
// a voice as a key/value cache snapshot of the flow LM). Plain functions over files; every
// damaged file fails with a LoadError that says what is wrong, and nothing is read outside a
// tensor or the file.
#include "Velomir/Foundation/SafetensorsFile.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::PocketTtsConstantsLoader {

// One entry of a safetensors header.
using SafetensorsTensor = velomir::SafetensorsTensor;

class LoadError : public std::runtime_error {
public:
    enum class Case { fileNotFound, invalidSize, malformed, tokenizerLoadFailed };

    static LoadError fileNotFound(const std::string& text);
    static LoadError invalidSize(const std::string& text, std::int64_t expected, std::int64_t actual);
    static LoadError malformed(const std::string& text);
    static LoadError tokenizerLoadFailed(const std::string& text);

    Case errorCase() const noexcept { return case_; }
    const std::string& text() const noexcept { return text_; }
    // Of invalidSize; 0 for the other cases.
    std::int64_t expected() const noexcept { return expected_; }
    std::int64_t actual() const noexcept { return actual_; }

private:
    LoadError(Case errorCase, const std::string& description, std::string text, std::int64_t expected = 0,
              std::int64_t actual = 0);
    Case case_;
    std::string text_;
    std::int64_t expected_;
    std::int64_t actual_;
};

// The pack's constants_bin: bos_emb.bin, text_embed_table.bin, tokenizer.model and the
// optional bos_before_voice.bin. A file that exists but cannot be read, or is a pipe, a device
// or a folder, fails with the system's read error (foundation::Error); one larger than its kind
// ever is with invalidSize, before it is read; a float that is not finite with malformed (so
// does a voice's).
PocketTtsConstantsBundle loadConstants(const std::filesystem::path& languagePackFolder);

// The name's letters, numbers and "_", in order: the file name of a voice.
std::string cleanVoiceName(std::string_view name);

// The voice "<name>.safetensors" of the pack's constants_bin, the name kept to its letters,
// numbers and "_".
PocketTtsVoiceData loadVoice(const std::string& voiceName, const std::filesystem::path& languagePackFolder);

// bos_before_voice.bin of a constants folder; nothing (and a debug line) when the pack has none.
std::optional<std::vector<float>> loadBosBeforeVoice(const std::filesystem::path& constantsFolder);

// The per-layer caches and offsets of a voice file, read through the package's safetensors reader
// (SafetensorsFile); a defect it finds is malformed "<name>.safetensors: <the reader's defect>".
PocketTtsVoiceCacheSnapshot loadVoiceCacheSnapshot(const std::filesystem::path& file, const std::string& name);
// The same over bytes already read.
PocketTtsVoiceCacheSnapshot voiceCacheSnapshot(std::span<const std::uint8_t> bytes, const std::string& name);

}  // namespace velomir::PocketTtsConstantsLoader

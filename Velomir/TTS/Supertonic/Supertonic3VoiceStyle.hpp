#pragma once
// Supertonic-3 voice styles: the voice-style JSON file and the loaded style the synthesizer reads.
//   {"style_ttl": {"data": [[[...]]], "dims": [1, 50, 256], "type": "float32"},
//    "style_dp":  {"data": [[[...]]], "dims": [1, 8, 16],   "type": "float32"}}
// "data" nests the tensor's values outermost dimension first; "type" is carried, never read.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct Supertonic3VoiceStyleData {
    struct Component {
        std::vector<std::vector<std::vector<float>>> data;
        std::vector<std::int64_t> dims;
        std::string type;
        bool operator==(const Component&) const = default;
    };
    Component styleTtl;  // "style_ttl"
    Component styleDp;   // "style_dp"

    // Throws std::runtime_error describing what is wrong when the text is not such an object.
    static Supertonic3VoiceStyleData decode(std::string_view json);
    std::string encode() const;

    bool operator==(const Supertonic3VoiceStyleData&) const = default;
};

struct Supertonic3VoiceStyle {
    std::string name;  // the file's name without its extension
    std::vector<float> ttlValues;
    std::vector<std::int64_t> ttlDims;
    std::vector<float> dpValues;
    std::vector<std::int64_t> dpDims;

    // Reads and checks a voice-style file: voiceStyleLoadFailed when it cannot be read or
    // decoded or holds a value that is not a finite number (checked last), voiceStyleShapeMismatch
    // when "style_ttl" is not [1, 50, 256] (checked first) or "style_dp" not [1, 8, 16]. The
    // value counts are not checked here: the synthesizer's tensors are.
    static Supertonic3VoiceStyle load(const std::filesystem::path& file);

    // The innermost arrays one after another, outer index first.
    static std::vector<float> flatten(const std::vector<std::vector<std::vector<float>>>& data);

    bool operator==(const Supertonic3VoiceStyle&) const = default;
};

}  // namespace velomir

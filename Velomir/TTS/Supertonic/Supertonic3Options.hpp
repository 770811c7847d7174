#pragma once
// The choices a Supertonic-3 caller makes: which vector-estimator model runs (and its weight
// quantization), and which of the ten built-in voices speaks.
#include "Velomir/Foundation/RawValues.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velomir {

enum class Supertonic3Quantization { int8, int6, int4 };

constexpr RawValueTable<Supertonic3Quantization, 3> rawValueTable(Supertonic3Quantization) {
    return {{{{Supertonic3Quantization::int8, "int8"},
              {Supertonic3Quantization::int6, "int6"},
              {Supertonic3Quantization::int4, "int4"}}}};
}

// dynamic: one quantized model of any latent length (CPU and GPU); aneBucketed: three quantized
// models of the latent lengths 128, 256 and 512 (Neural Engine); fp16Dynamic: the full-precision
// model at the repository's root.
struct Supertonic3VectorEstimator {
    enum class Kind { dynamic, aneBucketed, fp16Dynamic };
    Kind kind = Kind::aneBucketed;
    Supertonic3Quantization quantization = Supertonic3Quantization::int4;  // unused by fp16Dynamic

    static Supertonic3VectorEstimator dynamic(Supertonic3Quantization q) { return {Kind::dynamic, q}; }
    static Supertonic3VectorEstimator aneBucketed(Supertonic3Quantization q) { return {Kind::aneBucketed, q}; }
    static Supertonic3VectorEstimator fp16Dynamic() { return {Kind::fp16Dynamic, Supertonic3Quantization::int4}; }
    // aneBucketed(int4).
    static Supertonic3VectorEstimator defaultOption() { return {}; }

    // The download variant: "dyn-" or "ane-" + the quantization; nothing for fp16Dynamic.
    std::optional<std::string> variantName() const;
    // Parses a variant name back; "fp16" stands for fp16Dynamic. Nothing for any other text.
    static std::optional<Supertonic3VectorEstimator> fromVariantName(std::string_view text);

    bool operator==(const Supertonic3VectorEstimator& other) const;
};

enum class Supertonic3Voice { f1, f2, f3, f4, f5, m1, m2, m3, m4, m5 };

constexpr RawValueTable<Supertonic3Voice, 10> rawValueTable(Supertonic3Voice) {
    return {{{{Supertonic3Voice::f1, "F1"}, {Supertonic3Voice::f2, "F2"}, {Supertonic3Voice::f3, "F3"},
              {Supertonic3Voice::f4, "F4"}, {Supertonic3Voice::f5, "F5"}, {Supertonic3Voice::m1, "M1"},
              {Supertonic3Voice::m2, "M2"}, {Supertonic3Voice::m3, "M3"}, {Supertonic3Voice::m4, "M4"},
              {Supertonic3Voice::m5, "M5"}}}};
}

namespace Supertonic3Voices {
inline constexpr Supertonic3Voice defaultVoice = Supertonic3Voice::m1;
// The name upper-cased, then matched exactly: "f1" and "F1" give f1.
std::optional<Supertonic3Voice> fromName(std::string_view name);
// "voice_styles/" + raw value + ".json", relative to the repository folder.
std::string voiceStylePath(Supertonic3Voice voice);
}  // namespace Supertonic3Voices

}  // namespace velomir

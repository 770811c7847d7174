#pragma once
// The JSON coding of recognition results and timings: the field names are the keys, optional
// members are left out when absent (never written as null), and reading is strict (a missing
// or mistyped member throws foundation::JSONReadError; unknown members are ignored).
// It takes nlohmann-json's types, so it is hidden in every library and not installed: a target
// that codes results links its own copy (VelomirResultJSON).
#include "Velomir/ASR/ASRResult.hpp"

#include <nlohmann/json_fwd.hpp>

#pragma GCC visibility push(hidden)
namespace velomir {

nlohmann::json toJSON(const TokenTiming& value);
nlohmann::json toJSON(const WordTiming& value);
nlohmann::json toJSON(const ASRPerformanceMetrics& value);
nlohmann::json toJSON(const ASRResult& value);

// One of the four types above, read back from its JSON.
template <typename T>
T fromJSON(const nlohmann::json& object);
template <>
TokenTiming fromJSON<TokenTiming>(const nlohmann::json& object);
template <>
WordTiming fromJSON<WordTiming>(const nlohmann::json& object);
template <>
ASRPerformanceMetrics fromJSON<ASRPerformanceMetrics>(const nlohmann::json& object);
template <>
ASRResult fromJSON<ASRResult>(const nlohmann::json& object);

}  // namespace velomir
#pragma GCC visibility pop

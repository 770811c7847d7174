#pragma once
// The JSON form of known speakers: one object per speaker keyed by field name ("id", "name",
// "currentEmbedding", "duration", "createdAt", "updatedAt", "updateCount", "rawEmbeddings",
// "isPermanent"; a history entry as "segmentId", "embedding", "timestamp"), dates as the
// project's writer writes them. Reading is strict: every key is required, a missing or
// mistyped one throws foundation::JSONReadError for the whole list; values are kept as found
// (nothing normalized, no history limit); unknown keys are ignored.
// It takes nlohmann-json's types, so it is hidden and not installed: a target that codes
// speakers links its own copy (VelomirDiarizationJSON).
#include "Velomir/Diarization/Streaming/Speaker.hpp"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(hidden)
namespace velomir {

// A JSON list of the speakers, in order.
std::string speakersJSON(const std::vector<Speaker>& speakers);
Speaker speakerFromJSON(const nlohmann::json& object);
// The speakers of a JSON list; JSONReadError for text that is no such list.
std::vector<Speaker> speakersFromJSON(std::string_view text);

}  // namespace velomir
#pragma GCC visibility pop

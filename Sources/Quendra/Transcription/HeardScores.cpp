/*
 * Writes the scores of a dictation as a JSON object and reads them back by the same key names, so
 * a key renamed in one direction must be renamed in the other too.
 */
#include "Sources/Quendra/Transcription/HeardScores.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>

namespace quendra {

void HeardScores::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("overall").value(overall);
    writer.key("words").beginArray();
    for (const auto& each : words) {
        writer.beginObject();
        writer.key("word").value(each.word);
        writer.key("score").value(each.score);
        writer.endObject();
    }
    writer.endArray();
    writer.key("level").value(level);
    writer.key("dictionaryChanged").value(dictionaryChanged);
    writer.endObject();
}

// Members are looked up by name, so their order is free. A read that throws leaves by exception
// before the return, so the caller never receives half-filled scores.
HeardScores HeardScores::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    HeardScores scores;
    scores.overall = number(object, "overall");
    for (const auto& each : array(object, "words"))
        scores.words.push_back({string(each, "word"), number(each, "score")});
    scores.level = number(object, "level");
    scores.dictionaryChanged = boolean(object, "dictionaryChanged");
    return scores;
}

}  // namespace quendra

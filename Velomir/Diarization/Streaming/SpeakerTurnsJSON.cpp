/*
 * Turns speaker turns into a pretty-printed JSON array and back, keeping their order.
 */
#include "Velomir/Diarization/Streaming/SpeakerTurnsJSON.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

std::string speakerTurnsJSON(const std::vector<DERSpeakerSegment>& turns) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::pretty, foundation::Slashes::plain);
    writer.beginArray();
    for (const auto& turn : turns) {
        writer.beginObject();
        writer.key("speaker").value(turn.speaker);
        writer.key("start").value(turn.start);
        writer.key("end").value(turn.end);
        writer.endObject();
    }
    writer.endArray();
    return writer.finish();
}

std::vector<DERSpeakerSegment> speakerTurnsFromJSON(std::string_view text) {
    namespace read = foundation::jsonread;
    // With exceptions turned off, bad syntax gives a discarded value, which the next line turns
    // into the error type callers expect.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) throw foundation::JSONReadError("not JSON");
    if (!document.is_array()) throw foundation::JSONReadError("not a list of speaker turns");
    std::vector<DERSpeakerSegment> turns;
    for (const auto& object : document) {
        read::requireObject(object);
        // Braced initializers run left to right, so when several keys are bad, the error comes
        // from the first of speaker, start and end.
        turns.push_back({read::string(object, "speaker"), read::number(object, "start"), read::number(object, "end")});
    }
    return turns;
}

}  // namespace velomir

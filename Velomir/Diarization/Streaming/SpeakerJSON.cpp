/*
 * Turns a list of speakers into pretty-printed JSON text and builds speakers back from such text.
 * Writing walks the speakers and their histories in order through a single JSONWriter. Reading
 * parses the whole text first, then converts object by object, with the nested history entries and
 * number lists handled by the local helpers. Errors travel as exceptions through all these layers,
 * so a caller gets either the complete list or nothing.
 */
#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using foundation::JSONReadError;
using nlohmann::json;

// Each float is widened to double, which is exact, so no precision is lost before the writer
// formats it.
void writeNumbers(foundation::JSONWriter& writer, const std::vector<float>& values) {
    writer.beginArray();
    for (float value : values) writer.value(static_cast<double>(value));
    writer.endArray();
}

// Narrows a parsed double to the float that speakers store. Converting a finite double outside
// float's range is undefined behaviour in C++, so it is refused first: 1e39 throws, as the largest
// float is about 3.4e38, while 0.1 is just rounded to the nearest float. The key serves only the
// error message.
float singlePrecision(double number, const char* key) {
    if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
        throw JSONReadError(std::string("\"") + key + "\" holds a number beyond 32-bit range");
    return static_cast<float>(number);
}

// An empty array gives an empty vector. The length is not judged here; initializeKnownSpeakers
// later skips speakers whose main embedding has the wrong size.
std::vector<float> numbers(const json& object, const char* key) {
    std::vector<float> values;
    for (const auto& value : foundation::jsonread::array(object, key)) {
        if (!value.is_number()) throw JSONReadError(std::string("\"") + key + "\" must hold numbers");
        values.push_back(singlePrecision(value.get<double>(), key));
    }
    return values;
}

RawEmbedding rawEmbeddingFromJSON(const json& object) {
    foundation::jsonread::requireObject(object);
    return RawEmbedding::stored(foundation::jsonread::uuid(object, "segmentId"), numbers(object, "embedding"),
                                foundation::jsonread::date(object, "timestamp"));
}

}  // namespace

std::string speakersJSON(const std::vector<Speaker>& speakers) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::pretty, foundation::Slashes::plain);
    writer.beginArray();
    for (const auto& speaker : speakers) {
        writer.beginObject();
        writer.key("id").value(speaker.id());
        writer.key("name").value(speaker.name);
        writer.key("currentEmbedding");
        writeNumbers(writer, speaker.currentEmbedding);
        writer.key("duration").value(static_cast<double>(speaker.duration));
        writer.key("createdAt").dateValue(speaker.createdAt);
        writer.key("updatedAt").dateValue(speaker.updatedAt);
        writer.key("updateCount").value(speaker.updateCount);
        writer.key("rawEmbeddings").beginArray();
        for (const auto& entry : speaker.rawEmbeddings) {
            writer.beginObject();
            writer.key("segmentId").value(entry.segmentId);
            writer.key("embedding");
            writeNumbers(writer, entry.embedding);
            writer.key("timestamp").dateValue(entry.timestamp);
            writer.endObject();
        }
        writer.endArray();
        writer.key("isPermanent").value(speaker.isPermanent);
        writer.endObject();
    }
    writer.endArray();
    return writer.finish();
}

Speaker speakerFromJSON(const json& object) {
    namespace read = foundation::jsonread;
    read::requireObject(object);
    // The fields are gathered first and the Speaker is built at the end, so a throw from any read
    // leaves no half-filled speaker behind.
    Speaker::Fields fields;
    fields.id = read::string(object, "id");
    fields.name = read::string(object, "name");
    fields.currentEmbedding = numbers(object, "currentEmbedding");
    fields.duration = singlePrecision(read::number(object, "duration"), "duration");
    fields.createdAt = read::date(object, "createdAt");
    fields.updatedAt = read::date(object, "updatedAt");
    fields.updateCount = read::integer(object, "updateCount");
    for (const auto& entry : read::array(object, "rawEmbeddings")) fields.rawEmbeddings.push_back(rawEmbeddingFromJSON(entry));
    fields.isPermanent = read::boolean(object, "isPermanent");
    return Speaker(std::move(fields));
}

std::vector<Speaker> speakersFromJSON(std::string_view text) {
    // The false argument turns off the parser's own exceptions; a syntax error comes back as a
    // discarded value instead. The next line turns that into JSONReadError, so callers have one
    // error type to handle for bad text and bad content alike.
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) throw JSONReadError("not JSON");
    if (!document.is_array()) throw JSONReadError("not a list of speakers");
    std::vector<Speaker> speakers;
    // Repeated ids are not looked for, and list order is kept. Order matters to
    // initializeKnownSpeakers, where a later entry meets an earlier one with the same id.
    for (const auto& object : document) speakers.push_back(speakerFromJSON(object));
    return speakers;
}

}  // namespace velomir

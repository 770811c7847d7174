/*
 * Writes a suggestion as a JSON object and reads it back under the same eight keys. The two
 * optional fields are written only when they hold a value, so an absent one is not turned into 0
 * or false.
 */
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

void DictionarySuggestion::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("term").value(term);
    writer.key("heard").value(heard);
    writer.key("count").value(count);
    writer.key("lastSeen").dateValue(lastSeen);
    writer.key("dismissed").value(dismissed);
    if (newSightings) writer.key("newSightings").value(*newSightings);
    if (keepAsSuggestion) writer.key("keepAsSuggestion").value(*keepAsSuggestion);
    writer.endObject();
}

DictionarySuggestion DictionarySuggestion::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // The values go to the fields by position, so this order must follow the declaration order in
    // the struct.
    return {uuid(object, "id"),        string(object, "term"),  string(object, "heard"),
            integer(object, "count"),  date(object, "lastSeen"), boolean(object, "dismissed"),
            optionalInteger(object, "newSightings"), optionalBoolean(object, "keepAsSuggestion")};
}

}  // namespace quendra

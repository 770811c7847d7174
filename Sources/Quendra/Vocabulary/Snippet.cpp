/*
 * Stores a snippet as a JSON object of three members and reads it back.
 */
#include "Sources/Quendra/Vocabulary/Snippet.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

void Snippet::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("trigger").value(trigger);
    writer.key("text").value(text);
    writer.endObject();
}

Snippet Snippet::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // The values follow the field order of the struct; trigger and text are both strings, so
    // swapping them would still compile.
    return {uuid(object, "id"), string(object, "trigger"), string(object, "text")};
}

}  // namespace quendra

/*
 * Turns a site profile into one flat JSON object and back, with the inherited text options stored
 * beside the id and domain.
 */
#include "Sources/Quendra/Vocabulary/SiteProfile.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

void SiteProfile::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("domain").value(domain);
    writeMembers(writer);
    writer.endObject();
}

SiteProfile SiteProfile::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    SiteProfile profile;
    profile.id = uuid(object, "id");
    profile.domain = string(object, "domain");
    // Assigning through the base reference replaces only the TextOptions part, so id and domain
    // keep their values.
    static_cast<TextOptions&>(profile) = TextOptions::fromMembers(object);
    return profile;
}

}  // namespace quendra

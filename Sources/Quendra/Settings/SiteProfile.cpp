/*
 * Converts a site profile to and from JSON, and into an app profile that carries the same text
 * options.
 */
#include "Sources/Quendra/Settings/SiteProfile.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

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
    // A record without an id keeps the one its new profile started with.
    if (auto id = optionalUUID(object, "id")) profile.id = *id;
    profile.domain = string(object, "domain");
    // Assigns the TextOptions part alone; id and domain stay as set above.
    static_cast<TextOptions&>(profile) = TextOptions::fromMembers(object, true);
    return profile;
}

AppProfile SiteProfile::asAppProfile(const std::string& bundleID) const {
    AppProfile profile;
    static_cast<TextOptions&>(profile) = *this;
    profile.bundleID = bundleID;
    // A domain that cannot be normalized is used as typed.
    profile.name = normalizedDomain(domain).value_or(domain);
    return profile;
}

}  // namespace quendra

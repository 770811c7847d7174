/*
 * Writes a nickname as a JSON object and reads it back under the same four keys.
 */
#include "Sources/Quendra/Settings/AppNickname.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

void AppNickname::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("nickname").value(nickname);
    writer.key("bundleID").value(bundleID);
    writer.key("appName").value(appName);
    writer.endObject();
}

AppNickname AppNickname::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // The values fill the struct by position, so they must follow the order of its fields; two
    // swapped strings would still compile.
    return {uuid(object, "id"), string(object, "nickname"), string(object, "bundleID"),
            string(object, "appName")};
}

}  // namespace quendra

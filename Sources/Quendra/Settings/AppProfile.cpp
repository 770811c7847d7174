/*
 * Finishes a text by a profile's options, sums those options up for the log and converts the
 * profile to and from JSON. The options belong to the TextOptions base and are read from the same
 * JSON object as id, bundleID and name, not from a nested one.
 */
#include "Sources/Quendra/Settings/AppProfile.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra {

bool AppProfile::isEmpty() const { return !setsSomething(); }

std::string AppProfile::apply(const std::string& text) const {
    std::string result = lowercase ? unicode::lowercased(text) : text;
    if (!noFinalPeriod) return result;
    // Blanks may follow the period, so the test goes by the trimmed text: "Hello. \n" gives
    // "Hello". When no period is dropped, the untrimmed result is returned with its outer blanks.
    std::string trimmed = unicode::trimmedWhitespace(result);
    if (trimmed.ends_with('.') && !trimmed.ends_with(".."))
        return std::string(trimmed.substr(0, trimmed.size() - 1));
    return result;
}

std::string AppProfile::logSummary() const {
    std::string summary;
    auto add = [&](std::string_view word) {
        if (!summary.empty()) summary += ',';
        summary += word;
    };
    if (lowercase) add("lowercase");
    if (noFinalPeriod) add("no-period");
    if (pressReturn) add("return");
    if (cleanup) add(foundation::rawValue(*cleanup));
    return summary;
}

void AppProfile::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("bundleID").value(bundleID);
    writer.key("name").value(name);
    writeMembers(writer);
    writer.endObject();
}

AppProfile AppProfile::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    AppProfile profile;
    profile.id = uuid(object, "id");
    profile.bundleID = string(object, "bundleID");
    profile.name = string(object, "name");
    // Assigns the base part alone, so the three fields read above stay as they are.
    static_cast<TextOptions&>(profile) = TextOptions::fromMembers(object);
    return profile;
}

}  // namespace quendra

/*
 * Writes and reads the members that profiles share, inside a JSON object that belongs to the
 * caller.
 */
#include "Sources/Quendra/Settings/TextOptions.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

// Opens and closes no object, so the caller must have one open.
void TextOptions::writeMembers(foundation::JSONWriter& writer) const {
    writer.key("lowercase").value(lowercase);
    writer.key("noFinalPeriod").value(noFinalPeriod);
    writer.key("pressReturn").value(pressReturn);
    if (cleanup) writer.key("cleanup").value(foundation::rawValue(*cleanup));
}

TextOptions TextOptions::fromMembers(const nlohmann::json& object, bool flagsOptional) {
    using namespace foundation::jsonread;
    // A required flag goes through boolean(), an optional one falls back to off only when it has
    // no value.
    auto flag = [&](const char* key) {
        return flagsOptional ? optionalBoolean(object, key).value_or(false) : boolean(object, key);
    };
    TextOptions options{flag("lowercase"), flag("noFinalPeriod"), flag("pressReturn"),
                        std::nullopt};
    if (auto level = optionalString(object, "cleanup")) {
        options.cleanup = foundation::fromRawValue<CleanupLevel>(*level);
        // Without this check an unknown level would pass for a profile that chose none.
        if (!options.cleanup) throw foundation::JSONReadError("\"cleanup\" is not a cleanup level");
    }
    return options;
}

}  // namespace quendra

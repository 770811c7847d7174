#include "Sources/Quendra/Settings/TextOptions.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

namespace quendra {

void TextOptions::writeMembers(foundation::JSONWriter& writer) const {
    writer.key("lowercase").value(lowercase);
    writer.key("noFinalPeriod").value(noFinalPeriod);
    writer.key("pressReturn").value(pressReturn);
    if (cleanup) writer.key("cleanup").value(foundation::rawValue(*cleanup));
}

TextOptions TextOptions::fromMembers(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    TextOptions options{boolean(object, "lowercase"), boolean(object, "noFinalPeriod"),
                        boolean(object, "pressReturn"), std::nullopt};
    if (auto level = optionalString(object, "cleanup")) {
        options.cleanup = foundation::fromRawValue<CleanupLevel>(*level);
        if (!options.cleanup) throw foundation::JSONReadError("\"cleanup\" is not a cleanup level");
    }
    return options;
}

}  // namespace quendra

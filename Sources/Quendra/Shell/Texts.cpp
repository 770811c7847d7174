/*
 * Turns JSON text into the list of samples, with malformed input reported through one exception
 * type.
 */
#include "Sources/Quendra/Shell/Texts.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <nlohmann/json.hpp>

namespace quendra {

Texts Texts::fromJSON(const nlohmann::json& object) {
    namespace jr = foundation::jsonread;
    Texts result;
    for (const auto& item : jr::array(object, "texts")) result.texts.push_back({jr::string(item, "raw")});
    return result;
}

Texts Texts::decode(std::string_view json) {
    // Passing false makes the parser return a discarded value instead of throwing its own
    // exception type.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) throw foundation::JSONReadError("The texts file is not JSON");
    return fromJSON(parsed);
}

}  // namespace quendra

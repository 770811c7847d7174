/*
 * Turns the outcome of the end phrase decision into JSON text and back, with one table of names
 * serving both directions.
 */
#include "Platform/Foundation/JSONReading.hpp"
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

// In the order of the Via enumerators: rawValue indexes by the enum value and decode casts the
// index back.
constexpr std::array<std::string_view, 4> viaNames{"final", "live", "live-contradicted", "none"};

}  // namespace

std::string_view rawValue(EndPhraseOutcome::Via via) { return viaNames[static_cast<size_t>(via)]; }

std::string EndPhraseOutcome::encode() const {
    nlohmann::json object{{"text", text}, {"send", send}, {"via", std::string(rawValue(via))}};
    // Without a phrase the key is left out, not written as null.
    if (phrase) object["phrase"] = *phrase;
    return object.dump();
}

EndPhraseOutcome EndPhraseOutcome::decode(std::string_view json) {
    using namespace foundation::jsonread;
    // Malformed JSON throws the library's own parse error, not JSONReadError.
    auto object = nlohmann::json::parse(json);
    requireObject(object);
    std::string via = string(object, "via");
    for (size_t i = 0; i < viaNames.size(); ++i)
        if (viaNames[i] == via)
            return {string(object, "text"), optionalString(object, "phrase"), boolean(object, "send"), static_cast<Via>(i)};
    throw foundation::JSONReadError("unknown via \"" + via + "\"");
}

}  // namespace quendra

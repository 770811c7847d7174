/*
 * Turns the notice state into JSON text and back. Writing goes from encodeState through writeJSON,
 * which leaves out the optional fields that are empty. Reading goes from decodeState through
 * fromJSON, which throws on a wrong shape, and decodeState turns that into no state.
 */
#include "Sources/Quendra/Sounds/WordNoticeState.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>

namespace quendra::WordNotices {

namespace {

// A missing key and a null both mean no date, so a file written without the key still loads.
std::optional<foundation::Date> optionalDate(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    return foundation::jsonread::date(object, key);
}

}  // namespace

void State::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("pending").beginArray();
    for (const auto& added : pending) added.writeJSON(writer);
    writer.endArray();
    writer.key("introShown").value(introShown);
    if (lastShown) writer.key("lastShown").dateValue(*lastShown);
    if (lastDigest) writer.key("lastDigest").dateValue(*lastDigest);
    // An empty list is written as [] and read back as an empty list, which stays distinct from no
    // list at all.
    if (tipsShown) {
        writer.key("tipsShown").beginArray();
        for (const auto& tip : *tipsShown) writer.value(tip);
        writer.endArray();
    }
    if (bluetoothSnooze) writer.key("bluetoothSnooze").value(*bluetoothSnooze);
    writer.endObject();
}

State State::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    requireObject(object);
    // Filled locally and returned at the end, so an exception from a later field leaves no
    // half-read state with the caller.
    State state;
    for (const auto& item : array(object, "pending")) state.pending.push_back(AddedWord::fromJSON(item));
    state.introShown = integer(object, "introShown");
    state.lastShown = optionalDate(object, "lastShown");
    state.lastDigest = optionalDate(object, "lastDigest");
    if (auto tips = object.find("tipsShown"); tips != object.end() && !tips->is_null()) {
        if (!tips->is_array()) throw foundation::JSONReadError("\"tipsShown\" is not a list");
        std::vector<std::string> names;
        for (const auto& tip : *tips) {
            if (!tip.is_string()) throw foundation::JSONReadError("a tip is not text");
            names.push_back(tip.get<std::string>());
        }
        state.tipsShown = std::move(names);
    }
    state.bluetoothSnooze = optionalInteger(object, "bluetoothSnooze");
    return state;
}

std::string encodeState(const State& state) {
    foundation::JSONWriter writer;
    state.writeJSON(writer);
    return writer.finish();
}

// Text that is not JSON, the empty text included, and JSON of the wrong shape end alike in no
// result; the caller can't tell which it was.
std::optional<State> decodeState(const std::string& text) {
    try {
        return State::fromJSON(nlohmann::json::parse(text));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const foundation::JSONReadError&) {
        return std::nullopt;
    }
}

}  // namespace quendra::WordNotices

/*
 * Turns one dictation into a JSON object and back. Writing follows a fixed order of members, and
 * reading is strict about the required ones, so a bad object throws instead of giving a
 * half-filled item. Reading a line takes a second pass over its text, because the parsed object no
 * longer has the spelling of the values it does not know. Those go through otherMembers and are
 * written out again after the known members.
 */
#include "Sources/Quendra/History/HistoryItem.hpp"

#include "Platform/Foundation/JSONMembers.hpp"
#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace quendra {

void HistoryItem::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("date").dateValue(date);
    writer.key("app").value(app);
    writer.key("raw").value(raw);
    writer.key("text").value(text);
    writer.key("command").value(command);
    if (scores) {
        writer.key("scores");
        scores->writeJSON(writer);
    }
    if (timing) {
        writer.key("timing").beginObject();
        writer.key("audio").value(timing->audio);
        writer.key("asr").value(timing->asr);
        writer.key("cleanup").value(timing->cleanup);
        writer.key("via").value(timing->via);
        writer.endObject();
    }
    // The test is for presence, not for the value, so a stored false is written as false and stays
    // distinct from a missing member.
    if (cancelled) writer.key("cancelled").value(*cancelled);
    if (notPasted) writer.key("notPasted").value(*notPasted);
    if (notPastedReason) writer.key("notPastedReason").value(*notPastedReason);
    // The value goes out as the text that was read, so 1.50 does not turn into 1.5.
    for (const auto& [key, value] : otherMembers) writer.key(key).rawValue(value);
    writer.endObject();
}

HistoryItem HistoryItem::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    HistoryItem item;
    item.id = uuid(object, "id");
    // Needs the full name: inside this class a plain date finds the data member before the
    // function brought in by the using directive.
    item.date = foundation::jsonread::date(object, "date");
    item.app = string(object, "app");
    item.raw = string(object, "raw");
    item.text = string(object, "text");
    item.command = boolean(object, "command");
    if (const auto* scores = optionalObject(object, "scores")) item.scores = HeardScores::fromJSON(*scores);
    // A missing timing is fine, but one that is present needs all four of its members; otherwise
    // the whole item is refused.
    if (const auto* timing = optionalObject(object, "timing"))
        item.timing = Timing{number(*timing, "audio"), integer(*timing, "asr"),
                             integer(*timing, "cleanup"), string(*timing, "via")};
    item.cancelled = optionalBoolean(object, "cancelled");
    item.notPasted = optionalBoolean(object, "notPasted");
    item.notPastedReason = optionalString(object, "notPastedReason");
    return item;
}

HistoryItem HistoryItem::fromJSONLine(const nlohmann::json& object, std::string_view text) {
    HistoryItem item = fromJSON(object);
    // Has to match the names in writeJSON and fromJSON. A member added there but not here would
    // also land in otherMembers and be written twice.
    static constexpr std::string_view known[] = {"id",      "date",   "app",    "raw",       "text",     "command",
                                                 "scores",  "timing", "cancelled", "notPasted", "notPastedReason"};
    for (const auto& member : foundation::writtenMembers(text)) {
        const auto key = nlohmann::json::parse(member.key, nullptr, false);
        if (!key.is_string()) continue;
        const std::string& name = key.get_ref<const std::string&>();
        if (std::find(std::begin(known), std::end(known), name) != std::end(known)) continue;
        item.otherMembers.emplace_back(name, std::string(member.value));
    }
    return item;
}

}  // namespace quendra

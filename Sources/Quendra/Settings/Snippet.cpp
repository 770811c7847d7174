/*
 * Compares snippets, finds the one a dictation calls for, and moves them to and from JSON.
 * Equality works on the texts as stored, while the search works on their wordKey() forms, so two
 * unequal triggers can answer to the same dictation.
 */
#include "Sources/Quendra/Settings/Snippet.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

namespace quendra {

bool Snippet::operator==(const Snippet& other) const {
    return id == other.id && unicode::canonicallyEqual(trigger, other.trigger) &&
           unicode::canonicallyEqual(text, other.text);
}

std::optional<Snippet> Snippet::matching(std::string_view wholeText,
                                         const std::vector<Snippet>& snippets) {
    std::string key = wordKey(wholeText);
    // A trigger made only of punctuation has an empty key as well, so without this return a
    // dictation of "..." would match it.
    if (key.empty()) return std::nullopt;
    // List order decides between triggers with the same key: "Sign off!" and "sign  off" both give
    // "sign off", and the earlier snippet is returned.
    for (const auto& snippet : snippets)
        if (unicode::canonicallyEqual(wordKey(snippet.trigger), key)) return snippet;
    return std::nullopt;
}

void Snippet::writeJSON(foundation::JSONWriter& writer) const {
    writer.beginObject();
    writer.key("id").value(id);
    writer.key("trigger").value(trigger);
    writer.key("text").value(text);
    writer.endObject();
}

Snippet Snippet::fromJSON(const nlohmann::json& object) {
    using namespace foundation::jsonread;
    // The values fill the struct by position, so their order must follow the members of Snippet.
    return {uuid(object, "id"), string(object, "trigger"), string(object, "text")};
}

}  // namespace quendra

/*
 * Fuzzes the JSON reading of suggestions, starting from two lists written by writeJSON itself.
 * Each input is parsed as an array, each element is decoded or refused, and a decoded one must
 * hold a date in the stored range and survive a second write and read unchanged.
 */
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quendra {
namespace {

// Wraps the suggestions in an array, the shape the fuzz body expects; it makes the seeds and also
// the texts compared after rewriting.
std::string listText(const std::vector<DictionarySuggestion>& list) {
    foundation::JSONWriter writer;
    writer.beginArray();
    for (const auto& suggestion : list) suggestion.writeJSON(writer);
    writer.endArray();
    return writer.finish();
}

// Whatever suggestions.json holds, each element either decodes (with a real date) or is refused
// with JSONReadError, and a decoded one is written and read back to the same text.
TEST(DictionarySuggestionFuzz, AnyElementDecodesOrIsRefusedAndRoundTrips) {
    DictionarySuggestion seen{*foundation::UUID::fromString("3F2504E0-4F89-41D3-9A0C-0305E82C3301"),
                              "Kubernetes", "cooper netties", 3,
                              foundation::dateFromTimeIntervalSinceReferenceDate(815835720.5), false, 2, true};
    // Has neither optional field, so its text lacks both keys, and its date lies before the
    // reference date, which covers negative seconds.
    DictionarySuggestion older{*foundation::UUID::fromString("9B2F0C1E-1D2A-4C3B-8E4F-5A6B7C8D9E0F"),
                               "Zo\u00eb", "zoey", 1, foundation::dateFromTimeIntervalSinceReferenceDate(-31.25),
                               true, std::nullopt, std::nullopt};
    const std::vector<std::string> seeds{listText({seen, older}), listText({older})};
    fuzz::run(
        seeds,
        [](const std::string& bytes) {
            // With exceptions turned off, broken JSON comes back as a discarded value and the
            // input is passed over.
            auto document = nlohmann::json::parse(bytes, nullptr, false);
            if (document.is_discarded() || !document.is_array()) return;
            for (const auto& element : document) {
                std::optional<DictionarySuggestion> suggestion;
                try {
                    suggestion = DictionarySuggestion::fromJSON(element);
                } catch (const foundation::JSONReadError&) {
                    // Only JSONReadError counts as a refusal; another exception type is not caught
                    // here.
                    continue;
                }
                const double lastSeen = foundation::timeIntervalSinceReferenceDate(suggestion->lastSeen);
                // Written as a negated range check so that a NaN, which fails both comparisons, is
                // reported too.
                if (!(lastSeen >= foundation::kEarliestStoredDate && lastSeen <= foundation::kLatestStoredDate))
                    throw std::runtime_error("a suggestion last seen outside the stored range");
                const std::string written = listText({*suggestion});
                const auto reread = DictionarySuggestion::fromJSON(nlohmann::json::parse(written)[0]);
                if (listText({reread}) != written) throw std::runtime_error("a suggestion changed on rewriting");
            }
        },
        fuzz::fromEnvironment({.runs = 40000,
                               .dictionary = {"\"lastSeen\" : ", "9300000000", "1e308", "-9.3e9",
                                              "18446744073709551615", "null", "\"newSightings\" : "}}));
}

}  // namespace
}  // namespace quendra

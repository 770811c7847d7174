// Mutated side files through loading: nothing escapes or crashes, and every record that loads
// writes and reads back as the same record (what the next save of the list depends on).
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

// Turns records into the JSON list text that writeJSON produces. It serves twice: for the seeds,
// so that mutation starts from well-formed files, and for the read-back check. No records give an
// empty array.
template <class Record>
std::string appWritten(const std::vector<Record>& records) {
    foundation::JSONWriter writer;
    writer.beginArray();
    for (const auto& record : records) record.writeJSON(writer);
    writer.endArray();
    return writer.finish();
}

// Writes each mutated input as the named file, loads it as a list of Record, writes the loaded
// records out again and compares them one by one. Loading fewer records than the file holds is no
// failure; losing or changing one after it has loaded is. Failures are reported by throwing from
// the callback.
template <class Record>
void fuzzLoading(const std::string& name, std::vector<std::string> seeds) {
    testing::TemporaryHome home;
    auto folder = home.root() / "data" / "Quendra";
    // An ofstream creates no folders. Without this the writes would fail silently and the loader
    // would meet nothing but missing files.
    std::filesystem::create_directories(folder);
    fuzz::Options options;
    options.runs = 4000;
    options.dictionary = {"\"id\"", "\"00000000-0000-4000-8000-000000000000\"", "null", "true",
                          "1e400", "-1e308", "9223372036854775808", "\"\\ud800\"", "[]", "{}",
                          "\"cleanup\"", "\"paragraphs\"", "\"lastSeen\"", "\"autoAdded\""};
    fuzz::run(seeds, [&](const std::string& bytes) {
        // A new file each time: truncating one in place makes some file systems flush it.
        std::filesystem::remove(folder / name);
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before it is loaded.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        // A new object for each input, so that nothing remembered from the previous file affects
        // this one.
        SideFiles files(folder);
        auto loaded = files.loadList<Record>(name);
        // The parse throws when the written text is not valid JSON, so that counts as a failure
        // too.
        auto again = nlohmann::json::parse(appWritten(loaded));
        // Compared before the loop, which indexes both lists by the same i.
        if (again.size() != loaded.size()) throw std::runtime_error("records were lost in writing");
        for (size_t i = 0; i < loaded.size(); ++i)
            if (!(Record::fromJSON(again[i]) == loaded[i]))
                throw std::runtime_error("a record read back differently");
    }, fuzz::fromEnvironment(options));
}

const std::string kID = "\"id\":\"0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3\"";

TEST(SideFilesFuzz, Dictionary) {
    // The seeds cover autoAdded left out, true, false and null, and members in another order with
    // spaces before the colons.
    fuzzLoading<DictionaryEntry>(
        "dictionary.json",
        {appWritten<DictionaryEntry>({{foundation::UUID(), "Quendra", "kendra, quandra", std::nullopt},
                                      {foundation::UUID(), "Crème brûlée", "", true}}),
         "[{" + kID + ",\"term\":\"C\\/C++ \\u00e9\\t\",\"soundsLike\":\"see, sea\",\"autoAdded\":false}]",
         "[ { \"soundsLike\" : \"x\" , \"term\" : \"\\ud83d\\ude00\" , " + kID + " , \"autoAdded\" : null } ]\r\n"});
}

TEST(SideFilesFuzz, Snippets) {
    fuzzLoading<Snippet>(
        "snippets.json",
        {appWritten<Snippet>({{foundation::UUID(), "sign off", "Best,\n\"Q\"\t/ \\"}}),
         "[\n\t{" + kID + ", \"trigger\": \"addr\", \"text\": \"1 Main St.\\r\\nSpringfield\"}\n]\n"});
}

TEST(SideFilesFuzz, AppProfiles) {
    AppProfile profile;
    profile.bundleID = "org.example.Chat";
    profile.name = "Chat";
    profile.noFinalPeriod = true;
    profile.cleanup = CleanupLevel::smart;
    fuzzLoading<AppProfile>(
        "app-profiles.json",
        {appWritten<AppProfile>({profile, AppProfile{}}),
         "[{" + kID + ",\"bundleID\":\"a.b\",\"name\":\"A\",\"lowercase\":true,\"noFinalPeriod\":false,"
                      "\"pressReturn\":true,\"cleanup\":\"literal\"}]"});
}

TEST(SideFilesFuzz, SiteProfiles) {
    SiteProfile site;
    site.domain = "mail.example.org";
    site.pressReturn = true;
    site.cleanup = CleanupLevel::light;
    // The hand-written records have no id. They have one once loaded, and writeJSON writes it, so
    // the read-back still compares equal.
    fuzzLoading<SiteProfile>(
        "site-profiles.json",
        {appWritten<SiteProfile>({site}),
         R"([{"domain": "https://www.example.com:8080/"}, {"domain": "*.example.net", "lowercase": true}])"});
}

TEST(SideFilesFuzz, Suggestions) {
    // The fraction .125 is exact in binary, so the date can be compared for equality after a trip
    // through text.
    DictionarySuggestion suggestion{foundation::UUID(), "Quendra", "kendra", 3,
                                    foundation::dateFromTimeIntervalSinceReferenceDate(787654321.125),
                                    false, 2, true};
    fuzzLoading<DictionarySuggestion>(
        "suggestions.json",
        {appWritten<DictionarySuggestion>({suggestion}),
         "[{" + kID + ",\"term\":\"T\",\"heard\":\"t\",\"count\":3.0,\"lastSeen\":7.5e8,\"dismissed\":true}]"});
}

TEST(SideFilesFuzz, Nicknames) {
    fuzzLoading<AppNickname>(
        "app-nicknames.json",
        {"[{" + kID + ",\"nickname\":\"chat\",\"bundleID\":\"org.example.Chat\",\"appName\":\"Chat\"}]",
         appWritten<AppNickname>({{foundation::UUID(), "mail", "org.example.Mail", "Mail"}})});
}

}  // namespace
}  // namespace quendra

/*
 * Checks the choice of comparison model, the exact log line, and the file's behaviour when it is
 * missing, already there or written by several threads. Files live under a temporary home, and
 * settings come from a store in memory. The entry() helper supplies the same sample entry
 * throughout, so a test states only the text and the confidence it cares about.
 */
#include "Sources/Quendra/Transcription/ModelCompare.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SpeechModelName.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using velomir::AsrModelVersion;

std::vector<std::string> linesOf(const fs::path& file) {
    std::istringstream text(foundation::readFileText(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The typed text and the second confidence vary; everything else is fixed, so equal arguments give
// equal lines and tests can compare whole files.
ModelCompare::Entry entry(std::string typedText, std::optional<double> comparedConfidence) {
    return {*foundation::parseISO8601("2026-10-25T06:54:37Z"),
            "Notes",
            1.5,
            {"ultra (live text)", std::move(typedText), 412, static_cast<double>(0.93f)},
            {"v3", "and or", 1873, comparedConfidence}};
}

TEST(ModelCompareTest, ComparisonModelOnlyWhenItDiffersFromTheDictationModel) {
    struct Row {
        std::optional<std::string> compareModel, speechModel;
        std::optional<AsrModelVersion> expected;
        bool mirrorGiven = false;
    };
    // "Ultra" with a capital names no model, so that row expects nothing. The last three rows
    // leave the dictation model unset and so depend on the default: v3 normally, ultra when a
    // mirror is given.
    const Row rows[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"Ultra", "v3", std::nullopt},
        {"ultra", "ultra", std::nullopt},
        {"v3", "ultra", AsrModelVersion::v3},
        {"ultra", "v3", AsrModelVersion::ultra},
        {"v3", std::nullopt, std::nullopt},  // a new install dictates with v3
        {"v3", std::nullopt, AsrModelVersion::v3, true},  // but with ultra from a mirror
        {"ultra", std::nullopt, AsrModelVersion::ultra},
    };
    testing::TemporaryHome home;
    for (const Row& row : rows) {
        // A new store for each row keeps one row's "compareModel" from leaking into the next,
        // which matters for rows that leave it unset.
        MemoryStore store;
        if (row.compareModel) store.set(*row.compareModel, "compareModel");
        const SpeechModel::Places places{store, home.root() / "app", home.root() / "Velomir" / "Models",
                                         speechModelNamed(row.speechModel), row.mirrorGiven};
        EXPECT_EQ(ModelCompare::configuredModel(places), row.expected)
            << row.compareModel.value_or("(none)") << " / " << row.speechModel.value_or("(none)")
            << (row.mirrorGiven ? " / a mirror" : "");
    }
}

TEST(ModelCompareTest, LinesAreCompactJSONWithEscapedSlashesAndOptionalConfidence) {
    // The slash must be escaped and the compared result must have no confidence key at all, as
    // nullopt was passed for it.
    EXPECT_EQ(entry("and/or", std::nullopt).jsonLine(),
              R"x({"date":"2026-10-25T06:54:37Z","app":"Notes","audio":1.5,)x"
              R"x("typed":{"model":"ultra (live text)","text":"and\/or","ms":412,"confidence":0.9300000071525574},)x"
              R"x("compared":{"model":"v3","text":"and or","ms":1873}})x");
    EXPECT_EQ(ModelCompare::label(AsrModelVersion::ultra), "ultra");
    EXPECT_EQ(ModelCompare::label(AsrModelVersion::v3), "v3");
}

TEST(ModelCompareTest, AMissingFileIsCreatedAndAnExistingOneOnlyGrows) {
    testing::TemporaryHome home;
    const fs::path file = home.root() / "Quendra" / "model-compare.jsonl";
    // The mask belongs to the whole process, so it is put back right after the append. Under 022 a
    // file created with the common 0666 would end up as 0644, which the permission check below
    // would catch.
    const mode_t previousMask = ::umask(022);
    ModelCompare::append(entry("first", 0.5), file);
    ::umask(previousMask);
    ASSERT_EQ(linesOf(file).size(), 1u);
    EXPECT_EQ(foundation::readFileText(file), entry("first", 0.5).jsonLine() + "\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0600));  // it holds dictated text

    // Replaces the content with a known line, so the next append must keep it and add exactly one
    // after it.
    foundation::writeFileAtomically(file, entry("kept", 0.5).jsonLine() + "\n");
    ModelCompare::append(entry("second", std::nullopt), file);
    EXPECT_THAT(linesOf(file), ::testing::ElementsAre(entry("kept", 0.5).jsonLine(),
                                                      entry("second", std::nullopt).jsonLine()));
}

TEST(ModelCompareTest, ConcurrentAppendsEachLandWhole) {
    testing::TemporaryHome home;
    const fs::path file = home.root() / "model-compare.jsonl";
    std::vector<std::thread> threads;
    // Four threads with 25 entries each must give 100 lines. Each text is 2000 copies of one
    // letter, long enough that a torn or mixed line would show as a parse error or a wrong length.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                ModelCompare::append(entry(std::string(2000, static_cast<char>('a' + t)), i), file);
        });
    for (auto& thread : threads) thread.join();
    const auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 100u);
    for (const auto& line : lines) EXPECT_EQ(nlohmann::json::parse(line)["typed"]["text"].get<std::string>().size(), 2000u);
}

}  // namespace
}  // namespace quendra

/*
 * Checks the model choice, the load marker and the deletion of v3 against real files in temporary
 * folders. The fixture supplies a home, an in-memory store and helpers that lay out model folders
 * and the marker; the table-driven tests build a fresh Places for every row instead. Deletion is
 * judged both by what is left on disk and by the captured log lines, since a refused deletion is
 * silent in some cases and logged in others.
 */
#include "Sources/Quendra/Transcription/SpeechModel.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SpeechModelName.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"

#include <gmock/gmock.h>

#include <fstream>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using velomir::AsrModelVersion;
using Preference = std::optional<std::string>;

// Gives each test its own home and empty store. The models folder ends in "Velomir/Models", which
// isOldModelFolder requires, so deletion can go through with these places.
class SpeechModelTest : public ::testing::Test {
protected:
    SpeechModel::Places places() const {
        // The choice and the mirror flag keep their defaults, meaning no preference and no mirror.
        // The result refers to `store`, so it must not outlive the fixture.
        return {store, home.root() / "data" / "Quendra", home.root() / "data" / "Velomir" / "Models"};
    }
    // Lays out just enough for filesPresent to report the version: an empty directory for each
    // required bundle and a two-byte vocabulary file.
    void putModelFiles(AsrModelVersion version, const SpeechModel::Places& at) const {
        const fs::path folder = at.folder(version);
        for (const auto& bundle : velomir::AsrModels::requiredModels(version))
            fs::create_directories(folder / bundle);
        foundation::writeFileAtomically(folder / velomir::AsrModels::fileNames(version).vocabulary,
                                        std::string_view("[]"));
    }
    void putMarker() const {
        fs::create_directories(places().appFolder);
        foundation::writeFileAtomically(places().marker(), std::string_view("2026-10-25T06:54:37Z"));
    }

    testing::TemporaryHome home;
    MemoryStore store;
};

// Runs chosenSpeechModel over combinations of its inputs. The preference is parsed by
// speechModelNamed first, so a misspelt name reaches the choice as no preference at all.
TEST_F(SpeechModelTest, ChoiceFollowsPreferenceMarkerFilesOnDiskAndTheMirror) {
    struct Row {
        Preference preference;
        bool marker, ultraFiles, v3Files, mirror;
        AsrModelVersion expected;
    };
    using enum AsrModelVersion;
    // Columns are preference, marker, Ultra files, v3 files, mirror and expected result. For
    // example, {}, true, false, true, true passes over the marker branch because Ultra's files are
    // missing, then stops at v3's files and gives v3.
    const Row rows[] = {
        {{}, false, false, false, true, ultra},      // a new install with a mirror of our sets
        {{}, false, false, false, false, v3},        // a new install: made from the maker's checkpoint
        {{}, false, false, true, true, v3},          // v3 keeps typing while ultra downloads
        {{}, false, true, true, true, v3},           // ultra on disk but never loaded here
        {{}, false, true, false, true, ultra},
        {{}, false, true, false, false, ultra},      // ultra's files copied in
        {{}, true, true, true, true, ultra},
        {{}, true, true, false, true, ultra},
        {{}, true, false, true, true, v3},           // marker but ultra's files gone
        {{}, true, false, false, true, ultra},
        {{}, true, false, false, false, v3},
        {"v3", false, false, false, true, v3},       // a preference holds before it is on disk
        {"v3", true, true, true, true, v3},
        {"ultra", false, false, true, false, ultra},
        {"Ultra", false, false, true, true, v3},     // not an exact name: no preference
        {"v3 ", true, true, false, true, ultra},
        {"", false, false, true, true, v3},
    };
    for (const Row& row : rows) {
        // A new home per row keeps the marker and model files of one row from affecting the next.
        testing::TemporaryHome rowHome;
        const SpeechModel::Places at{store, rowHome.root() / "Quendra", rowHome.root() / "Models",
                                     speechModelNamed(row.preference), row.mirror};
        if (row.marker) {
            fs::create_directories(at.appFolder);
            foundation::writeFileAtomically(at.marker(), std::string_view("x"));
        }
        if (row.ultraFiles) putModelFiles(ultra, at);
        if (row.v3Files) putModelFiles(v3, at);
        EXPECT_EQ(chosenSpeechModel(at), row.expected)
            << "preference " << row.preference.value_or("(none)") << ", marker " << row.marker
            << ", ultra files " << row.ultraFiles << ", v3 files " << row.v3Files << ", mirror " << row.mirror;
    }
}

// Matching is by case and by every character, and a real version name such as "v2" is still not a
// valid preference.
TEST_F(SpeechModelTest, ModelNamesAreExact) {
    EXPECT_EQ(speechModelNamed("v3"), AsrModelVersion::v3);
    EXPECT_EQ(speechModelNamed("ultra"), AsrModelVersion::ultra);
    for (const Preference& other : {Preference{}, Preference{""}, Preference{"Ultra"},
                                    Preference{" v3"}, Preference{"v2"}})
        EXPECT_EQ(speechModelNamed(other), std::nullopt) << other.value_or("(none)");
}

TEST_F(SpeechModelTest, MarkerKeepsTheDateOfTheFirstLoad) {
    SpeechModel::markUltraLoaded(places());
    const std::string first = foundation::readFileText(places().marker());
    EXPECT_TRUE(foundation::parseISO8601(first).has_value()) << first;
    EXPECT_EQ(first.find('.'), std::string::npos);  // no fractional seconds

    // A date far from the present replaces the first one, so a second call that rewrote the marker
    // would show up even within the same second.
    foundation::writeFileAtomically(places().marker(), std::string_view("2020-01-01T00:00:00Z"));
    SpeechModel::markUltraLoaded(places());
    EXPECT_EQ(foundation::readFileText(places().marker()), "2020-01-01T00:00:00Z");
}

TEST_F(SpeechModelTest, OldModelFolderIsOnlyV3sFolderInThePackagesModels) {
    const fs::path models = places().modelsFolder;
    EXPECT_EQ(places().folder(AsrModelVersion::v3).filename(), "parakeet-tdt-0.6b-v3");
    EXPECT_TRUE(SpeechModel::isOldModelFolder(models / "parakeet-tdt-0.6b-v3"));
    EXPECT_FALSE(SpeechModel::isOldModelFolder(places().folder(AsrModelVersion::ultra)));
    EXPECT_FALSE(SpeechModel::isOldModelFolder(models));
    EXPECT_FALSE(SpeechModel::isOldModelFolder(home.root() / "Downloads" / "parakeet-tdt-0.6b-v3"));
    // Both parent folders merely contain the expected names, so a loose substring match would
    // wrongly accept this path.
    EXPECT_FALSE(SpeechModel::isOldModelFolder(home.root() / "MyVelomir" / "Models2" / "parakeet-tdt-0.6b-v3"));
}

// Each row breaks exactly one condition and meets the others, so a failure points to the condition
// that is no longer checked.
TEST_F(SpeechModelTest, DeletionNeedsEveryCondition) {
    struct Row {
        const char* name;
        AsrModelVersion inUse;
        bool marker, v3Files;
        Preference speechModel, compareModel;
    };
    using enum AsrModelVersion;
    const Row rows[] = {
        {"v3 in use", v3, true, true, {}, {}},
        {"no marker", ultra, false, true, {}, {}},
        {"speechModel asks for v3", ultra, true, true, "v3", {}},
        {"compareModel asks for v3", ultra, true, true, {}, "v3"},
        {"no v3 files", ultra, true, false, {}, {}},
    };
    for (const Row& row : rows) {
        testing::TemporaryHome rowHome;
        MemoryStore rowStore;
        const SpeechModel::Places at{rowStore, rowHome.root() / "data" / "Quendra",
                                     rowHome.root() / "data" / "Velomir" / "Models", speechModelNamed(row.speechModel)};
        // Setting the value after `at` is built still works, because Places holds a reference to
        // the store and the deletion reads "compareModel" when it runs.
        if (row.compareModel) rowStore.set(*row.compareModel, "compareModel");
        if (row.marker) {
            fs::create_directories(at.appFolder);
            foundation::writeFileAtomically(at.marker(), std::string_view("x"));
        }
        putModelFiles(ultra, at);
        if (row.v3Files) putModelFiles(v3, at);
        SpeechModel::deleteOldModelIfUltraWorks(row.inUse, at);
        // Compared with the row's own starting state, since the last row has no v3 files to keep.
        EXPECT_EQ(at.filesPresent(v3), row.v3Files) << row.name;
        // Unmet conditions return before any logging; only an unexpected folder name or an
        // attempted removal writes a line.
        EXPECT_TRUE(testing::appLogMessages().empty()) << row.name;
    }
}

TEST_F(SpeechModelTest, DeletesV3ReportingWholeMegabytesAndKeepsUltra) {
    putMarker();
    putModelFiles(AsrModelVersion::ultra, places());
    putModelFiles(AsrModelVersion::v3, places());
    const fs::path v3 = places().folder(AsrModelVersion::v3);
    foundation::writeFileAtomically(v3 / ".hidden", std::string_view("123456"));
    std::ofstream(v3 / "weights.bin").close();
    // With the 6 bytes of ".hidden" and the 2 of the vocabulary the folder totals 478123456 bytes.
    // Empty bundle directories add nothing, as only regular files are counted. Dividing by 1048576
    // would report 455, so the expected 478 also fixes the unit as decimal megabytes.
    fs::resize_file(v3 / "weights.bin", 478123456 - 6 - 2);  // sparse; the vocabulary holds 2 bytes

    SpeechModel::deleteOldModelIfUltraWorks(AsrModelVersion::ultra, places());
    EXPECT_FALSE(fs::exists(v3));
    EXPECT_TRUE(places().filesPresent(AsrModelVersion::ultra));
    EXPECT_THAT(testing::appLogMessages(),
                ::testing::ElementsAre("speech model: deleted Parakeet v3's files (478 MB) now that Ultra works"));
}

// Ultra is in use, the marker exists, v3's files are present and nothing asks for v3, so the
// folder check alone stops the deletion. The parent "Other/Models" fails it, and unlike the unmet
// conditions this refusal is logged with the path.
TEST_F(SpeechModelTest, AFolderOutsideThePackagesModelsIsNeverDeleted) {
    MemoryStore otherStore;
    const SpeechModel::Places elsewhere{otherStore, home.root() / "app", home.root() / "Other" / "Models"};
    fs::create_directories(elsewhere.appFolder);
    foundation::writeFileAtomically(elsewhere.marker(), std::string_view("x"));
    putModelFiles(AsrModelVersion::v3, elsewhere);
    SpeechModel::deleteOldModelIfUltraWorks(AsrModelVersion::ultra, elsewhere);
    EXPECT_TRUE(elsewhere.filesPresent(AsrModelVersion::v3));
    EXPECT_THAT(testing::appLogMessages(),
                ::testing::ElementsAre("speech model: not deleting v3, unexpected folder " +
                                       elsewhere.folder(AsrModelVersion::v3).string()));
}

}  // namespace
}  // namespace quendra

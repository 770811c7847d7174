/*
 * Runs the migration in a temporary home with an in-memory store as the destination. The cases
 * cover copying the settings, a home with nothing to take over, and the data folder with and
 * without one of ours in the way. Each also counts the log line, which tells whether anything was
 * taken over.
 */
#include "Sources/Quendra/Onboarding/Migration.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"

namespace quendra {
namespace {

using foundation::DefaultsValue;

// Compares whole messages, so a change to the wording in the migration must be made here too.
size_t migratedLines() {
    auto lines = testing::appLogMessages();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), "migrated settings and data from Varnolet"));
}

TEST(Migration, CopiesOnlyMissingKeysWithTheirTypesOnce) {
    // The home comes before the places, because those are built from the user's folders at the
    // time of the call.
    testing::TemporaryHome home;
    const auto places = Migration::Places::standard();
    {
        // The inner scope ends this store before the migration opens the same file. The values
        // cover text, an integer, a boolean and a list, so a lost type shows.
        foundation::UserDefaults old(places.oldDefaults);
        old.set("hotkey", DefaultsValue("fn"));
        old.set("historyCustomLimit", DefaultsValue(int64_t{250}));
        old.set("playSounds", DefaultsValue(false));
        old.set("cleanup", DefaultsValue("smart"));
        old.set("micOrder", DefaultsValue(foundation::DefaultsList{DefaultsValue("usb"), DefaultsValue("builtIn")}));
    }
    MemoryStore store;
    // A key present on both sides with different values shows which one wins.
    store.set(DefaultsValue("light"), "cleanup");
    Migration::migrateOnce(store, places);
    EXPECT_EQ(store.object("hotkey"), DefaultsValue("fn"));
    EXPECT_EQ(store.object("historyCustomLimit"), DefaultsValue(int64_t{250}));
    EXPECT_EQ(store.object("playSounds"), DefaultsValue(false));
    EXPECT_EQ(store.object("cleanup"), DefaultsValue("light"));  // ours stays
    EXPECT_EQ(store.object("micOrder"),
              DefaultsValue(foundation::DefaultsList{DefaultsValue("usb"), DefaultsValue("builtIn")}));
    EXPECT_EQ(store.boolValue(Migration::flagKey), true);
    EXPECT_EQ(migratedLines(), 1u);

    // Removing the key makes it missing again, so a second copy would bring it back; the stored
    // flag prevents that.
    store.set(std::nullopt, "hotkey");
    Migration::migrateOnce(store, places);  // never again
    EXPECT_FALSE(store.contains("hotkey"));
    EXPECT_EQ(migratedLines(), 1u);
}

TEST(Migration, AFreshInstallationCopiesNothingAndSaysNothing) {
    testing::TemporaryHome home;
    MemoryStore store;
    Migration::migrateOnce(store, Migration::Places::standard());
    // The flag is stored even when nothing is found, so a later launch does not look again.
    EXPECT_EQ(store.values.size(), 1u);  // the flag alone
    EXPECT_EQ(migratedLines(), 0u);
}

TEST(Migration, TheDataFolderMovesOnlyWhenOursIsMissing) {
    for (const bool oursExists : {false, true}) {
        // Each pass needs a new home and store: the flag and the moved folder of the first would
        // decide the second.
        testing::TemporaryHome home;
        const auto places = Migration::Places::standard();
        foundation::writeFileAtomically(places.oldData / "history.jsonl", std::string("{\"text\":\"old\"}\n"));
        if (oursExists) foundation::writeFileAtomically(places.newData / "history.jsonl", std::string("{}\n"));
        MemoryStore store;
        Migration::migrateOnce(store, places);
        // The old folder stays exactly when ours exists, as the move is a rename of the whole
        // folder and not a merge.
        EXPECT_EQ(std::filesystem::exists(places.oldData), oursExists);
        EXPECT_EQ(foundation::readFileText(places.newData / "history.jsonl"),
                  oursExists ? "{}\n" : "{\"text\":\"old\"}\n");
        // No old settings file is written here, so the line depends on the move alone.
        EXPECT_EQ(migratedLines(), oursExists ? 0u : 1u);  // nothing else to take over
    }
}

}  // namespace
}  // namespace quendra

/*
 * Runs the downloader against a local test hub that serves a seven-byte lexicon from a temporary
 * folder. The fixture's `ensure` builds a descriptor with the wanted mode and calls the real
 * function; the tests then compare the destination, the log lines and the hub's request count.
 * Scripted answers stand in for the served file where a status is under test.
 */
#include "Velomir/ModelHub/AssetDownloader.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;
using ::testing::ElementsAre;

constexpr const char* kPath = "/owner/assets/resolve/main/lexicon.json";

class AssetDownloaderTest : public ::testing::Test {
protected:
    // The hub serves this file under kPath: the "resolve/main" part of the address has no folder
    // of its own here.
    void SetUp() override {
        foundation::writeFileAtomically(folder.path() / "hub/owner/assets/lexicon.json",
                                        std::string_view("{\"a\":1}"));
    }
    AssetDownloader::Descriptor descriptor(bool skipIfExists, AssetDownloader::TransferMode mode) const {
        return {"lexicon", *network::URL::parse(hub.baseURL() + kPath), destination, skipIfExists,
                std::move(mode)};
    }
    fs::path ensure(bool skipIfExists, AssetDownloader::TransferMode mode) const {
        return AssetDownloader::ensure(descriptor(skipIfExists, std::move(mode)), hubSession(), logger);
    }
    // The hub and the destination are built from this folder's path, so it has to be declared
    // before them.
    testhub::TemporaryFolder folder;
    testhub::CapturedLog log;
    testhub::TestHub hub{folder.path() / "hub"};
    // The status test removes "cache" before each row, so `ensure` has to create all three levels
    // of folders itself.
    fs::path destination = folder.path() / "cache/new/folders/lexicon.json";
    AppLogger logger{"AssetTest"};
};

TEST_F(AssetDownloaderTest, BothModesPutTheFileInPlaceAndAPresentFileIsKeptWhenAsked) {
    for (const AssetDownloader::TransferMode& mode :
         {AssetDownloader::TransferMode(AssetDownloader::writeData),
          AssetDownloader::TransferMode(AssetDownloader::moveFile)}) {
        // The old text makes both modes prove that they replace a file, not merely that they can
        // create one.
        foundation::writeFileAtomically(destination, std::string_view("old"));
        EXPECT_EQ(ensure(false, mode), destination);
        EXPECT_EQ(foundation::readFileText(destination), "{\"a\":1}");
        // One entry means that the lexicon is alone in its folder and no temporary file stayed
        // beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
    }
    // The loop ran twice, so the pair of lines comes twice; ElementsAre also fails on any further
    // line.
    EXPECT_THAT(log.messages("AssetTest"),
                ElementsAre("Downloading lexicon\u2026", "Cached lexicon at " + destination.string(),
                            "Downloading lexicon\u2026", "Cached lexicon at " + destination.string()));
    // An unchanged request count shows that the hub was not even asked. The text "mine" differs
    // from the hub's, so an overwrite would show as well.
    size_t before = hub.requests().size();
    foundation::writeFileAtomically(destination, std::string_view("mine"));
    ensure(true, AssetDownloader::writeData);
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_EQ(foundation::readFileText(destination), "mine");
}

TEST_F(AssetDownloaderTest, OnlyStatusesFrom200To299AreAccepted) {
    struct Row {
        int status;
        bool accepted;
    };
    // 299 and 300 are the two sides of the upper limit; 404 is a plain refusal.
    for (const Row& row : {Row{404, false}, Row{299, true}, Row{300, false}}) {
        // Without this the file stored by the 299 row would still be there in the 300 row, and the
        // check that a refusal leaves no destination would fail.
        fs::remove_all(folder.path() / "cache");
        hub.script(kPath, {Fault::withStatus(row.status)});
        try {
            ensure(false, AssetDownloader::writeData);
            // Reached only when `ensure` returned, so a refused status that got through fails
            // here; the catch below does the same for an accepted one that threw.
            EXPECT_TRUE(row.accepted) << row.status;
        } catch (const AssetDownloader::Error& error) {
            EXPECT_FALSE(row.accepted) << row.status;
            EXPECT_EQ(error.statusCode(), row.status);
            EXPECT_EQ(std::string(error.what()), "Unexpected response (status " +
                                                     std::to_string(row.status) +
                                                     ") while downloading lexicon");
            EXPECT_FALSE(fs::exists(destination));
        }
    }
    // The single scripted 500 is used up by the first call, and the second gets the real file. A
    // retry inside fetchData would therefore meet the good answer and throw nothing, so the first
    // check also shows that it asks once.
    hub.script(kPath, {Fault::withStatus(500)});
    EXPECT_THROW(AssetDownloader::fetchData(*network::URL::parse(hub.baseURL() + kPath), "lexicon",
                                            hubSession(), logger),
                 AssetDownloader::Error);
    EXPECT_EQ(AssetDownloader::fetchData(*network::URL::parse(hub.baseURL() + kPath), "lexicon",
                                         hubSession(), logger),
              (std::vector<uint8_t>{'{', '"', 'a', '"', ':', '1', '}'}));
}

}  // namespace
}  // namespace velomir

// Every reader of the application's own files against what a damaged folder can hold in a
// file's place: a link to a device that never ends, a pipe no one writes to, a folder and a
// sparse file one byte past the reader's bound. Each returns at once with nothing read; the
// application's files are moved aside, with a log line and a notice, so the next start is clean.
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/ShareableLog.hpp"
#include "Sources/Quendra/History/HistoryFile.hpp"
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <gmock/gmock.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;

class AppFileReadersTest : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
        receiveAppFileNotices([this](const std::string& text) {
            std::lock_guard lock(noticeMutex);
            notices.push_back(text);
        });
        takeNotices();  // those of earlier tests, waiting for a receiver
    }
    void TearDown() override {
        receiveAppFileNotices(nullptr);
        SettingsFixture::TearDown();
    }
    std::vector<std::string> takeNotices() {
        std::lock_guard lock(noticeMutex);
        return std::exchange(notices, {});
    }

    foundation::ManualDispatcher dispatcher;
    std::mutex noticeMutex;
    std::vector<std::string> notices;
};

struct Reader {
    const char* name;
    std::function<fs::path()> place;
    std::uintmax_t maximumBytes;
    std::function<bool()> readsEmpty;  // reads the file; whether it came back with nothing
    bool movedAside;                   // an application file or a clip; not the log
};

TEST_F(AppFileReadersTest, HostileFilesAreRefusedAtOnceAndMovedAside) {
    const NaturalVoice::Pack pack{"en", "pocket", "alba", 0};
    const fs::path folder = files.folder();
    const Reader readers[] = {
        {"history", [&] { return folder / "history.jsonl"; }, kHistoryFileMaximumBytes,
         [&] { return HistoryFile(folder).load().items.empty(); }, true},
        {"dictionary", [&] { return folder / "dictionary.json"; }, kListFileMaximumBytes,
         [&] { return SideFiles(folder).loadList<DictionaryEntry>("dictionary.json").empty(); }, true},
        {"phrase statistics", [&] { return folder / "phrase-stats.json"; }, kStateFileMaximumBytes,
         [&] { return PhraseStats::Store(folder / "phrase-stats.json").entries().empty(); }, true},
        {"speed totals", [&] { return folder / SpeedStore::kFileName; }, kStateFileMaximumBytes,
         [&] { return SpeedStore(files, nullptr).log() == SpeedLog{}; }, true},
        {"word notices", [&] { return folder / WordNotices::fileName; }, kStateFileMaximumBytes,
         [&] {
             return BarWordNoticeBoard(dispatcher.mainLoop(), dispatcher.clock(), *settings, files).state() ==
                    WordNotices::State{};
         },
         true},
        {"reply clip", [&] { return PocketRead::clipURL(pack, "Reading."); }, 60 * 24000 * 4 + 1,
         [&] { return !PocketRead::existingClip(pack, "Reading."); }, true},
        // The log is read from its end: a huge one gives its last 8 MiB at most, the others nothing.
        {"shareable log", [] { return AppLog::logURL(); }, 8u << 20,
         [] { return fs::file_size(AppLog::shareableCopy()) <= (8u << 20); }, false},
    };
    int round = 0;
    for (const auto& reader : readers) {
        const fs::path place = reader.place();
        const std::string name = place.filename().string();
        for (const auto& hostile : velomir::testing::hostileFiles(home.root() / "hostile" / std::to_string(++round),
                                                                  name, reader.maximumBytes, "[")) {
            const std::string what = std::string(reader.name) + ", " + hostile.kind;
            std::error_code error;
            fs::create_directories(place.parent_path());
            fs::remove_all(place, error);
            fs::rename(hostile.path, place);
            auto reading = std::async(std::launch::async, reader.readsEmpty);
            if (reading.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
                ADD_FAILURE() << what << ": still reading after a second";
                // A reader waiting on the pipe gets its end, so the test ends.
                const int writer = ::open(place.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            EXPECT_TRUE(reading.get()) << what;
            const fs::path aside = place.string() + ".unreadable";
            if (reader.movedAside) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(place, error))) << what << ": left in place";
                EXPECT_TRUE(fs::exists(fs::symlink_status(aside, error))) << what << ": not aside";
                EXPECT_THAT(logText(), ::testing::HasSubstr("app files: " + name + " could not be read (")) << what;
                EXPECT_THAT(takeNotices(), ::testing::ElementsAre(::testing::HasSubstr("kept as " + name + ".unreadable")))
                    << what;
            }
            if (hostile.kind == "huge") {  // the copy aside is the file itself, all of it
                const fs::path kept = reader.movedAside ? aside : place;
                EXPECT_EQ(fs::file_size(kept, error), reader.maximumBytes + 1) << what;
            }
            fs::remove_all(place, error);
            fs::remove_all(aside, error);
            fs::remove(appLogFile(), error);
        }
    }
}

}  // namespace
}  // namespace quendra

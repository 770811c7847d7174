// The whole application started over a damaged history: a sparse file of 2 GB (as a damaged disk
// can leave one) or a pipe in history.jsonl's place. The application starts as ever (its setup
// on a first run), the file is moved aside beside it, and the log says why.
#include <QDir>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"

namespace {

using namespace quendra::desktoptesting;
namespace fs = std::filesystem;

TEST(DesktopDamagedFiles, TheApplicationStartsWithAHugeOrPipedHistoryMovedAside) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* why;  // in the log line
    };
    const Case cases[] = {
        {"a sparse 2 GB file",
         [](const fs::path& file) {
             std::ofstream(file) << "{\"id\":";
             fs::resize_file(file, std::uintmax_t(2) << 30);
         },
         " holds 2147483648 bytes, more than "},
        {"a pipe", [](const fs::path& file) { ::mkfifo(file.c_str(), 0600); }, " is a pipe"},
    };
    for (const auto& c : cases) {
        Session session;
        const fs::path folder = fs::path(session.folder("XDG_DATA_HOME").toStdString()) / "Quendra";
        fs::create_directories(folder);
        c.make(folder / "history.jsonl");
        ASSERT_TRUE(session.startFirst()) << c.name << ": " << session.log();
        EXPECT_FALSE(session.trayItem().isEmpty()) << c.name << ": no tray item";
        EXPECT_TRUE(session.logHas(", showing setup\n")) << c.name << ": " << session.log();
        EXPECT_TRUE(session.logHas("app files: history.jsonl could not be read (")) << c.name << ": " << session.log();
        EXPECT_TRUE(session.logHas(c.why)) << c.name << ": " << session.log();
        EXPECT_TRUE(session.logHas("moved it aside as history.jsonl.unreadable and started with an empty one"))
            << c.name;
        std::error_code error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "history.jsonl", error)) &&
                     !fs::is_regular_file(folder / "history.jsonl", error))
            << c.name << ": still in place";
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "history.jsonl.unreadable", error))) << c.name;
        ASSERT_TRUE(qtdesktop::testing::clickEntry(session.trayItem(), "Quit Quendra")) << c.name;
        EXPECT_TRUE(waitUntil([&] { return session.first().state() == QProcess::NotRunning; }, 10)) << c.name;
        EXPECT_EQ(session.first().exitCode(), 0) << c.name;
    }
}

}  // namespace

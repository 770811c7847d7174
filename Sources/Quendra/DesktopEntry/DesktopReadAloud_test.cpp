// Read Aloud of the whole application on the servers of scripts/desktop-test: a GTK window holds
// a selected text, the built executable runs in a fresh home with Read Aloud on, and the tray's
// Read Aloud entry is clicked as a tray host does. The read waits for the reading voice's
// download, then the natural voice says the selection on the sound server, whose speakers'
// monitor is recorded with parec: the generated Pocket pack from a local test hub (a mirror), and
// on the public weights Kokoro made by the speech package from its export on the public hub.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <set>

namespace {

using namespace qtdesktop::testing;  // the session bus, the fake tray host, the Qt main loop

float peakOf(const std::vector<float>& samples) {
    return std::accumulate(samples.begin(), samples.end(), 0.0f,
                           [](float most, float sample) { return std::max(most, std::fabs(sample)); });
}

// The names (comm) of the processes below `root` now, from /proc.
std::set<std::string> descendantNames(qint64 root) {
    std::map<qint64, std::pair<qint64, std::string>> processes;  // pid -> parent, name
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2) continue;
        processes[pid] = {rest[1].toLongLong(), line.mid(open + 1, close - open - 1).toStdString()};
    }
    std::set<std::string> names;
    for (const auto& [pid, process] : processes)
        for (qint64 parent = process.first, steps = 0; parent > 1 && steps < 64; ++steps) {
            if (parent == root) {
                names.insert(process.second);
                break;
            }
            const auto found = processes.find(parent);
            if (found == processes.end()) break;
            parent = found->second.first;
        }
    return names;
}

// Starts the application in `session`, a fresh home past the setup with Read Aloud on and the
// natural voice's own switches unset, and returns its tray item once the item shows Read Aloud;
// empty when it never does.
QString startWithReadAloud(quendra::desktoptesting::Session& session) {
    for (const char* name : {"QUENDRA_POCKET_DIR", "QUENDRA_POCKET_VOICE", "QUENDRA_SILENT", "QUENDRA_CLIP_DIR"})
        session.environment().remove(name);
    session.writeDefaults("{\"onboarded\": true, \"readAloud\": true}");
    if (!session.startFirst()) return {};
    const QString item = session.trayItem();
    const bool shown = !item.isEmpty() && waitUntil([&] {
        const auto lines = shownLines(item);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("Read Aloud", 0) == 0; });
    }, 10);
    return shown ? item : QString();
}

TEST(DesktopReadAloud, TheTraysReadAloudReadsTheSelectionWithTheNaturalVoiceFromTheHub) {
    SKIP_WITHOUT_DESKTOP();
    SKIP_WITHOUT_SOUND_SERVER();

    QTemporaryDir scratch;
    const std::filesystem::path hubFolder = std::filesystem::path(scratch.path().toStdString()) / "hub";
    mlbundle::writePocketBundles(hubFolder / velomir::remotePath(velomir::Repo::pocketTts));
    testhub::TestHub hub(hubFolder);

    quendra::desktoptesting::TextFieldWindow window({"--text", "Hello there"});
    ASSERT_TRUE(window.waitUntilReady()) << "the text window did not take the focus";

    // Every model from the hub, a mirror of the product's sets.
    quendra::desktoptesting::Session session;
    session.environment().insert("QUENDRA_MODELS", QString::fromStdString(hub.baseURL()));
    session.environment().insert("QUENDRA_MODELS_FALLBACK", QString::fromStdString(hub.baseURL()));
    const QString item = startWithReadAloud(session);
    ASSERT_FALSE(item.isEmpty()) << "no tray item with Read Aloud\n" << session.log();

    bool finished = false;
    const auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.5, [&] {
        ASSERT_TRUE(clickEntry(item, "Read Aloud"));
        finished = session.logHas("read aloud voice: Pocket finished in", 90);
    });
    const std::string text = session.log();
    ASSERT_TRUE(finished) << text;
    EXPECT_NE(text.find("] read aloud: 11 chars from selection\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] read aloud: waiting for the reading voice to download\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] read aloud: the reading voice is ready; reading\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] read aloud voice: pocket (en)\n"), std::string::npos) << text;
    EXPECT_FALSE(hub.requests().empty());
    // The voice was heard on the speakers: the recording is not silence.
    EXPECT_GT(peakOf(heard), 0.01f) << heard.size() << " samples recorded";
}

// On a fresh machine with the public weights (`scripts/real-models kokoro desktop`): skipped
// unless QUENDRA_REAL_KOKORO names the hub that holds onnx-community/Kokoro-82M-v1.0-ONNX (the
// public hub). No mirror of the product's sets is given, so the reading voice is Kokoro: the read
// of a selected paragraph with numbers waits while the export is fetched and the set made, then
// Kokoro says it. Nothing the application starts meanwhile is a Python process.
TEST(DesktopRealReadAloud, ASelectedParagraphWithNumbersIsReadByKokoroAfterItsFirstDownload) {
    const char* hub = std::getenv("QUENDRA_REAL_KOKORO");
    if (!hub || !*hub) GTEST_SKIP() << "no hub with the Kokoro export (run scripts/real-models kokoro desktop)";
    SKIP_WITHOUT_DESKTOP();
    SKIP_WITHOUT_SOUND_SERVER();

    const QString paragraph =
        "On 12 March 2025 the team moved 3 servers to the new building. It took 4 hours and 45 minutes, "
        "and 2 of the 17 disks had to be replaced.";
    quendra::desktoptesting::TextFieldWindow window({"--text", paragraph});
    ASSERT_TRUE(window.waitUntilReady()) << "the text window did not take the focus";

    quendra::desktoptesting::Session session;
    session.environment().remove("QUENDRA_MODELS");
    session.environment().insert("QUENDRA_MODELS_FALLBACK", hub);
    const QString item = startWithReadAloud(session);
    ASSERT_FALSE(item.isEmpty()) << "no tray item with Read Aloud\n" << session.log();

    bool finished = false;
    std::set<std::string> started;
    const auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.5, [&] {
        ASSERT_TRUE(clickEntry(item, "Read Aloud"));
        finished = waitUntil([&] {
            const auto names = descendantNames(session.first().processId());
            started.insert(names.begin(), names.end());
            return session.log().find("read aloud voice: Kokoro finished in") != std::string::npos;
        }, 1200);
    });
    const std::string text = session.log();
    ASSERT_TRUE(finished) << text;
    EXPECT_NE(text.find(" chars from selection\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] read aloud: waiting for the reading voice to download\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] natural voice: en made and checked (kokoro)"), std::string::npos) << text;
    EXPECT_NE(text.find("] read aloud voice: kokoro (en)\n"), std::string::npos) << text;
    for (const auto& name : started) EXPECT_EQ(name.rfind("python", 0), std::string::npos) << name;
    EXPECT_GT(peakOf(heard), 0.01f) << heard.size() << " samples recorded";
}

}  // namespace

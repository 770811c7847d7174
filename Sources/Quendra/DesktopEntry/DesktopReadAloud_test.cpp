// Read Aloud of the whole application on the servers of scripts/desktop-test: a GTK window holds
// "Hello there" selected, the built executable runs in a fresh home with Read Aloud on and the
// generated natural-voice pack on a local test hub, and the tray's Read Aloud entry is clicked as
// a tray host does. The read waits for the reading voice's download, then the natural voice says
// the selection on the sound server, whose speakers' monitor is recorded with parec.
#include <QProcess>
#include <QTemporaryDir>

#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using namespace qtdesktop::testing;  // the session bus, the fake tray host, the Qt main loop

TEST(DesktopReadAloud, TheTraysReadAloudReadsTheSelectionWithTheNaturalVoiceFromTheHub) {
    SKIP_WITHOUT_DESKTOP();
    SKIP_WITHOUT_SOUND_SERVER();

    QTemporaryDir scratch;
    const std::filesystem::path hubFolder = std::filesystem::path(scratch.path().toStdString()) / "hub";
    mlbundle::writePocketBundles(hubFolder / velomir::remotePath(velomir::Repo::pocketTts));
    testhub::TestHub hub(hubFolder);

    quendra::desktoptesting::TextFieldWindow window({"--text", "Hello there"});
    ASSERT_TRUE(window.waitUntilReady()) << "the text window did not take the focus";

    // A fresh home past the setup, Read Aloud on, every model from the hub.
    quendra::desktoptesting::Session session;
    session.environment().insert("QUENDRA_MODELS", QString::fromStdString(hub.baseURL()));
    session.environment().insert("QUENDRA_MODELS_FALLBACK", QString::fromStdString(hub.baseURL()));
    for (const char* name : {"QUENDRA_POCKET_DIR", "QUENDRA_POCKET_VOICE", "QUENDRA_SILENT", "QUENDRA_CLIP_DIR"})
        session.environment().remove(name);
    session.writeDefaults("{\"onboarded\": true, \"readAloud\": true}");

    ASSERT_TRUE(session.startFirst()) << session.log();
    const QString item = session.trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item registered";
    ASSERT_TRUE(waitUntil([&] {
        const auto lines = shownLines(item);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("Read Aloud", 0) == 0; });
    }, 10)) << "no Read Aloud entry";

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
    const float peak = std::accumulate(heard.begin(), heard.end(), 0.0f,
                                       [](float most, float sample) { return std::max(most, std::fabs(sample)); });
    EXPECT_GT(peak, 0.01f) << heard.size() << " samples recorded";
}

}  // namespace

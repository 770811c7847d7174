// Whole dictations as a user makes them, on the servers of scripts/desktop-test: the local test
// hub serves the generated speech models, a terminal has the focus, `quendra` runs as the desktop
// application in a fresh home past its setup, and the test microphone plays words the generated
// recognizer knows while the dictation key (Right Alt) is held with xdotool, tapped twice, or a
// quendra: link starts and stops the recording.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <time.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"
#include "Platform/X11/testing/X11TestSupport.hpp"
#include "Sources/Quendra/DesktopEntry/DesktopAppSession.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/TinyBundles.hpp"
#include "tools/testhub/TestHub.hpp"

namespace {

using namespace quendra::desktoptesting;
using velomir::testing::Slot;
using x11desktop::testing::runTool;

// The lines of `text` that hold `piece`.
std::vector<std::string> linesWith(const std::string& text, const std::string& piece) {
    std::vector<std::string> found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(piece) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

// Seconds from the log's first line to its first line holding `piece`, by the lines' stamps
// ("[2026-12-20T00:24:44Z] ..."); none when either is missing.
std::optional<int> secondsIntoLog(const std::string& log, const std::string& piece) {
    auto secondsOf = [](const std::string& line) -> std::optional<int> {
        // Day, hour, minute and second at their places in the stamp.
        if (line.size() < 21 || line[0] != '[') return std::nullopt;
        int total = 0;
        for (const auto& [at, unit] : std::vector<std::pair<size_t, int>>{{9, 86400}, {12, 3600}, {15, 60}, {18, 1}}) {
            int value = 0;
            const auto [end, error] = std::from_chars(line.data() + at, line.data() + at + 2, value);
            if (error != std::errc() || end != line.data() + at + 2) return std::nullopt;
            total += value * unit;
        }
        return total;
    };
    const auto found = linesWith(log, piece);
    const auto first = secondsOf(log.substr(0, log.find('\n')));
    if (found.empty() || !first) return std::nullopt;
    const auto at = secondsOf(found.front());
    if (!at) return std::nullopt;
    return *at - *first;
}

// The figure `name` (as in " audio=2.5s") of a timing line; none when it is missing.
std::optional<double> figureOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return std::nullopt;
    const char* first = line.data() + at + name.size() + 2;
    double value = 0;
    const auto [end, error] = std::from_chars(first, line.data() + line.size(), value);
    if (error != std::errc() || end == first) return std::nullopt;
    return value;
}

// A WAV file played into the test microphone's feed at a low latency (soundtesting::playCommand).
QStringList playedToTheMicrophone(const QString& wav) {
    QStringList arguments;
    for (const std::string& argument : soundtesting::playCommand(soundtesting::microphoneFeed(), wav.toStdString()))
        arguments << QString::fromStdString(argument);
    return arguments;
}

void writeWav(const QString& path, const std::vector<float>& samples) {
    avfoundation::WAVFileWriter writer(path.toStdString(), 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

// How a dictation is started and ended: links through xdg-open or given to `quendra` itself (as
// a desktop's custom shortcut runs it), the desktop's shortcut as a fake portal's signals, or its
// keys held on the desktop's own keyboard (`desktopKeys`).
enum class Road { heldKey, tappedKey, links, linksToQuendra, desktopShortcut, desktopKeys };

// The desktop portal's Activated or Deactivated of the application's shortcut, sent by the fake
// portal to the session the running instance made (its first token names it).
bool emitShortcut(const char* signal) {
    const QDBusReply<QString> owner = QDBusConnection::sessionBus().interface()->serviceOwner(instanceName);
    if (!owner.isValid()) return false;
    const QString session = "/org/freedesktop/portal/desktop/session/" + owner.value().mid(1).replace('.', '_') +
                            "/quendra";
    return qtdesktop::testing::emitFromMock(
        QDBusConnection::SessionBus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.GlobalShortcuts", signal, "osta{sv}",
        {QVariant::fromValue(QDBusObjectPath(session)), QString("dictate"), QVariant::fromValue(qulonglong(1)),
         QVariantMap()});
}

class DesktopDictation : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DESKTOP();
        SKIP_WITHOUT_SOUND_SERVER();
        // Both speech model versions, heard through the sound server, and the voice detector.
        const auto served = std::filesystem::path(scratch.path().toStdString()) / "hub";
        velomir::testing::writeDictationRepositories(served);
        hub = std::make_unique<testhub::TestHub>(served);
        session = std::make_unique<Session>();
        session->environment().insert("QUENDRA_MODELS", QString::fromStdString(hub->baseURL()));
        session->environment().insert("QUENDRA_MODELS_FALLBACK", QString::fromStdString(hub->baseURL()));
        // Past the setup, with the phrases a new user's first launch stores.
        session->writeDefaults("{\"onboarded\": true, \"sendPhrase\": \"power send\"}");
        // A room is never quite silent: faint noise, so the microphone hears its first sound as
        // soon as it is open, as a real one does.
        std::vector<float> room(16000 * 30);
        std::uint32_t seed = 12345;
        for (float& sample : room) {
            seed = seed * 1664525u + 1013904223u;
            sample = 0.002f * (float(seed >> 8) / float(1u << 24) - 0.5f);
        }
        writeWav(scratch.filePath("room.wav"), room);
        // What the microphone heard, kept with a red run.
        heard.start("parec", {"-d", QString::fromStdString(soundtesting::microphoneFeed()) + ".monitor",
                              "--file-format=wav", "--rate=16000", "--channels=1", scratch.filePath("heard.wav")});
    }
    // A red run keeps the application's log, the screen and what the microphone heard in the
    // build folder.
    void TearDown() override {
        if (heard.state() != QProcess::NotRunning) {
            heard.terminate();
            heard.waitForFinished(5000);
        }
        if (!session || !HasFailure()) return;
        const QString name = QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QFile log(QDir::current().absoluteFilePath(name + ".log"));
        if (log.open(QIODevice::WriteOnly)) log.write(QByteArray::fromStdString(session->log()));
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).toImage().save(QDir::current().absoluteFilePath(name + ".png"));
        QFile::remove(QDir::current().absoluteFilePath(name + ".wav"));
        QFile::copy(scratch.filePath("heard.wav"), QDir::current().absoluteFilePath(name + ".wav"));
    }

    // Starts the application and waits until its speech model is ready.
    bool startReady() {
        return session->startFirst() && session->logHas("] speech model ready (");
    }

    // Speaks `words` to the test microphone in a dictation started and ended along `road` (or
    // ended along `endedBy`, and then `road` ended too).
    // The words end half a second before the file does: on a loaded machine the last buffers can
    // be longer than the wait after the file has played on their way to the recorder, and a
    // release then cuts the last word, not the quiet after it.
    void dictate(const std::vector<Slot>& words, Road road, std::optional<Road> endedBy = std::nullopt) {
        const QString wav = scratch.filePath("words.wav");
        std::vector<float> samples = velomir::testing::scriptedToneSamples(words);
        samples.resize(samples.size() + 8000, 0.0f);
        writeWav(wav, samples);
        dictateRecording(wav, road, endedBy);
    }
    // The same with a recording of speech.
    void dictateRecording(const QString& wav, Road road, std::optional<Road> endedBy = std::nullopt) {
        const size_t logBefore = session->log().size();
        QProcess room;
        startRoomNoise(room);
        ASSERT_TRUE(room.waitForStarted());
        press(road);
        EXPECT_TRUE(waitUntil([&] { return session->log().find("] mic start: ", logBefore) != std::string::npos; },
                               underLoadSeconds))
            << "no microphone start";
        playToTheMicrophone(wav);
        // The words' last buffers on their way from the microphone to the recorder; and a hold
        // of 2 s at least, whose release ends the recording at once (a shorter one's release
        // first hears its last two seconds again, to tell a short hold from a tap).
        const auto played = Clock::now();
        waitUntil([&] {
            const auto now = Clock::now();
            return now - played >= std::chrono::milliseconds(300) && now - hold.pressGiven >= std::chrono::seconds(2);
        }, 5);
        if (whileRecording) whileRecording();
        release(endedBy.value_or(road));
        if (endedBy) end(road);
        room.kill();
        room.waitForFinished();
    }
    void startRoomNoise(QProcess& room) {
        const QStringList command = playedToTheMicrophone(scratch.filePath("room.wav"));
        room.start(command.front(), command.mid(1));
    }
    void playToTheMicrophone(const QString& wav) {
        const QStringList command = playedToTheMicrophone(wav);
        runTool(command.front(), command.mid(1), 20);
    }
    // Starts and ends a recording along `road`, noting when (hold).
    void press(Road road) {
        hold.pressGiven = Clock::now();
        start(road);
        hold.pressDone = Clock::now();
    }
    void release(Road road) {
        hold.releaseGiven = Clock::now();
        end(road);
        hold.releaseDone = Clock::now();
    }
    // A held key's recording (its timing line) lasts as long as the test held the key, less the
    // microphone's wait for its first buffer (mic=): the recording ends at the release, not a
    // moment that a fixed figure guesses. Half a second either way covers the recorder's 50 ms
    // buffers, the line's one decimal and the key's way through the server to the application.
    void expectRecordedAsLongAsHeld(const std::string& timingLine) const {
        const auto audio = figureOf(timingLine, "audio"), mic = figureOf(timingLine, "mic");
        ASSERT_TRUE(audio && mic) << timingLine;
        constexpr double slack = 0.5;
        const std::string held = "held " + foundation::fixedDecimal(hold.shortest(), 3) + " to " +
                                 foundation::fixedDecimal(hold.longest(), 3) + " s: " + timingLine;
        EXPECT_LE(*audio, hold.longest() + slack) << held;
        EXPECT_GE(*audio, hold.shortest() - *mic - slack) << held;
    }
    void start(Road road) {
        switch (road) {
        case Road::heldKey: runTool("xdotool", {"keydown", heldKeySymbol}); break;
        case Road::tappedKey: runTool("xdotool", {"key", "Alt_R"}); break;
        case Road::links: EXPECT_EQ(session->run("xdg-open", {"quendra://start"}).status, 0); break;
        case Road::linksToQuendra: EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://start"}).status, 0); break;
        case Road::desktopShortcut: EXPECT_TRUE(emitShortcut("Activated")); break;
        case Road::desktopKeys:
            for (int key : shortcutKeys) holdKey("press", key);
            break;
        }
    }
    void end(Road road) {
        switch (road) {
        case Road::heldKey: runTool("xdotool", {"keyup", heldKeySymbol}); break;
        case Road::tappedKey: runTool("xdotool", {"key", "Alt_R"}); break;
        case Road::links: EXPECT_EQ(session->run("xdg-open", {"quendra://stop"}).status, 0); break;
        case Road::linksToQuendra: EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://stop"}).status, 0); break;
        case Road::desktopShortcut: EXPECT_TRUE(emitShortcut("Deactivated")); break;
        case Road::desktopKeys:
            for (auto key = shortcutKeys.rbegin(); key != shortcutKeys.rend(); ++key) holdKey("release", *key);
            break;
        }
    }
    // The application on headless KWin with its portal; the environment of another app there.
    QProcessEnvironment onKwin() {
        session->environment() =
            onDesktop(session->environment(), "QUENDRA_TEST_KWIN_DISPLAY", "QUENDRA_TEST_KWIN_BUS", "KDE");
        return onDesktop(QProcessEnvironment::systemEnvironment(), "QUENDRA_TEST_KWIN_DISPLAY", "QUENDRA_TEST_KWIN_BUS",
                         "KDE");
    }
    // The application started with no accessibility bus to reach; the environment that gives a
    // GTK window the same.
    QProcessEnvironment withoutAccessibilityBus() {
        const QString nowhere = "unix:path=" + scratch.filePath("no-accessibility-bus");
        session->environment().insert("AT_SPI_BUS_ADDRESS", nowhere);
        QProcessEnvironment gtk = QProcessEnvironment::systemEnvironment();
        gtk.insert("AT_SPI_BUS_ADDRESS", nowhere);
        return gtk;
    }
    void holdKey(const char* how, int key) {
        const QByteArray command = how + QByteArray(" ") + QByteArray::number(key);
        desktopKeyboard->tell(command);
        EXPECT_TRUE(desktopKeyboard->waitForLine("done: " + command)) << desktopKeyboard->output();
    }

    using Clock = std::chrono::steady_clock;
    // When the last dictation's start and end were given and had been taken (their commands
    // returned).
    struct Hold {
        Clock::time_point pressGiven, pressDone, releaseGiven, releaseDone;
        double shortest() const { return std::chrono::duration<double>(releaseGiven - pressDone).count(); }
        double longest() const { return std::chrono::duration<double>(releaseDone - pressGiven).count(); }
    } hold;

    QTemporaryDir scratch;
    QString heldKeySymbol = "Alt_R";  // what the held key's road holds down
    std::function<void()> whileRecording;  // run in each dictation just before its end is given
    std::unique_ptr<testhub::TestHub> hub;
    std::unique_ptr<Session> session;
    QProcess heard;
    // The desktop's keyboard (Platform/Wayland/testing/portal_keys.py) and the evdev codes of the
    // shortcut's keys, held in order and let go in reverse.
    std::unique_ptr<ReportingScript> desktopKeyboard;
    std::vector<int> shortcutKeys;
};

TEST_F(DesktopDictation, AHeldKeyTypesTheFinishedWordsIntoTheTerminalGivesTheClipboardBackAndKeepsTheDictation) {
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    CopiedText copied("copied before");
    ASSERT_TRUE(copied.onClipboard());
    terminal.focus();
    ASSERT_TRUE(startReady()) << "the models never loaded";

    // Heard: "again world world." (three words decided) The rules give the sentence its capital
    // and drop the repeat.
    dictate({Slot::again, Slot::world, Slot::world, Slot::fullStop}, Road::heldKey);

    EXPECT_TRUE(terminal.waitForReceived("Again world.", 20)) << terminal.received();
    EXPECT_EQ(terminal.received(), "Again world.");
    EXPECT_TRUE(copied.onClipboard(10)) << x11desktop::testing::readClipboard("UTF8_STRING").value_or("(nothing)");
    ASSERT_TRUE(session->logHas("] paste: primary selection ", 10));  // the xterm pastes from there
    const std::string log = session->log();
    const auto micStarts = linesWith(log, "] mic start: Test-Microphone (");
    ASSERT_EQ(micStarts.size(), 1u) << log;
    EXPECT_THAT(micStarts[0], ::testing::HasSubstr(" after key-down"));
    EXPECT_THAT(micStarts[0], ::testing::Not(::testing::HasSubstr("no sound within 5 s")));
    const auto timings = linesWith(log, " words=");
    ASSERT_EQ(timings.size(), 1u) << log;
    EXPECT_THAT(timings[0], ::testing::MatchesRegex(".*\\] mic=[0-9.]+s live=[0-9.]+s audio=[0-9.]+s asr=[0-9]+ms "
                                                    "cleanup=[0-9]+ms via=rules level=[a-z]+ app=xterm words=3 "
                                                    "mem=[0-9]+MB"));
    expectRecordedAsLongAsHeld(timings[0]);
    EXPECT_EQ(linesWith(log, "] paste: ax=").size(), 1u) << log;
    QFile history(session->folder("XDG_DATA_HOME") + "/Quendra/history.jsonl");
    ASSERT_TRUE(waitUntil([&] { return history.exists(); }, 10));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = history.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NE(lines[0].indexOf("\"text\":\"Again world.\""), -1) << lines[0].toStdString();
    EXPECT_NE(lines[0].indexOf("\"raw\":\"again world world.\""), -1) << lines[0].toStdString();
}

// On X11 without a clipboard manager, the clipboard a dictation's paste gave back is the
// instance's own copy, which an X selection loses with its owner: a quit from the tray hands it
// to its keeper, so what the user had copied (its text and its picture) still pastes after the
// quit, and the keeper goes once something else is copied.
TEST_F(DesktopDictation, OnX11TheClipboardGivenBackOutlivesAQuitWithoutAClipboardManager) {
    x11desktop::testing::TextFieldApp field;
    ASSERT_TRUE(field.started());
    const std::string picture = x11desktop::testing::pngImage(7);
    std::optional<x11desktop::testing::TwoTypeClipboardOwner> copied(std::in_place, "copied before", picture);
    ASSERT_TRUE(copied->started());
    field.focus();
    ASSERT_TRUE(startReady()) << "the models never loaded";
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::heldKey);
    EXPECT_TRUE(field.waitForText("Hello world.", 20)) << field.text();
    ASSERT_TRUE(session->logHas("] paste: clipboard restored ", 10)) << session->log();
    copied.reset();  // the user's app is gone too: the copy given back is all there is

    const QString item = session->trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no tray item registered";
    ASSERT_TRUE(qtdesktop::testing::clickEntry(item, "Quit Quendra"));
    ASSERT_TRUE(waitUntil([&] { return session->first().state() == QProcess::NotRunning; }, 10)) << session->log();
    const auto handed = linesWith(session->log(), "] clipboard: handed to its keeper (pid ");
    ASSERT_EQ(handed.size(), 1u) << session->log();
    EXPECT_EQ(x11desktop::testing::readClipboard("UTF8_STRING"), "copied before");
    EXPECT_EQ(x11desktop::testing::readClipboard("image/png"), picture);

    const std::string pid = handed[0].substr(handed[0].find("(pid ") + 5);
    // Running: its stat says so (one that ended may wait as a zombie for whoever adopted it).
    const auto keeperRuns = [stat = "/proc/" + QString::fromStdString(pid.substr(0, pid.find(','))) + "/stat"] {
        QFile file(stat);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = file.readAll();
        const qsizetype state = line.lastIndexOf(") ") + 2;
        return state >= 2 && state < line.size() && line[state] != 'Z';
    };
    EXPECT_TRUE(keeperRuns()) << "the keeper is gone before anything else was copied";
    CopiedText later("copied after");
    ASSERT_TRUE(later.onClipboard());
    EXPECT_TRUE(waitUntil([&] { return !keeperRuns(); }, 5)) << "the keeper stayed";
}

// Real speech along the whole desktop road on the public Parakeet TDT 0.6B v3 weights
// (`scripts/real-models parakeet desktop` converts them and gives the folders): skipped unless
// QUENDRA_REAL_PARAKEET_SET names the converted set and QUENDRA_REAL_SPEECH a folder of
// recordings with their references.tsv ("file<TAB>sentence"). Each recording is played while the
// key is held; what the terminal receives goes to QUENDRA_REAL_TYPED as the same kind of table,
// which the script scores as it scores `quendra --transcribe`. Here the sentences' words must
// arrive: nine in ten of those with three letters or more.
class DesktopRealSpeech : public DesktopDictation {
protected:
    void SetUp() override {
        set = std::getenv("QUENDRA_REAL_PARAKEET_SET");
        speech = std::getenv("QUENDRA_REAL_SPEECH");
        if (!set || !speech) GTEST_SKIP() << "no converted Parakeet v3 set (run scripts/real-models parakeet desktop)";
        DesktopDictation::SetUp();
    }
    const char* set = nullptr;
    const char* speech = nullptr;
};

TEST_F(DesktopRealSpeech, SentencesHeldOnTheKeyAreTypedIntoTheTerminalOnThePublicWeights) {
    // The set in the home's models folder, and the v3 recognizer chosen.
    const QString models = session->folder("XDG_DATA_HOME") + "/Velomir/Models/parakeet-tdt-0.6b-v3";
    ASSERT_TRUE(QDir().mkpath(models));
    for (const QFileInfo& entry : QDir(set).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), models + "/" + entry.fileName())) << entry.fileName().toStdString();
    session->writeDefaults("{\"onboarded\": true, \"speechModel\": \"v3\"}");

    QFile table(QString(speech) + "/references.tsv");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    std::vector<std::pair<QString, std::string>> sentences;
    for (const QByteArray& row : table.readAll().split('\n')) {
        const int tab = row.indexOf('\t');
        if (tab > 0 && sentences.size() < 5) sentences.emplace_back(row.left(tab), row.mid(tab + 1).toStdString());
    }
    ASSERT_EQ(sentences.size(), 5u);

    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    ASSERT_TRUE(startReady()) << "the models never loaded";
    // The words of three letters or more, lower case, of a text.
    const auto words = [](const std::string& text) {
        std::vector<std::string> found;
        std::string word;
        for (const char c : text + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += char(std::tolower(static_cast<unsigned char>(c)));
                continue;
            }
            if (word.size() >= 3) found.push_back(word);
            word.clear();
        }
        return found;
    };
    std::string typedTable;
    size_t expected = 0, arrived = 0;
    for (size_t i = 0; i < sentences.size(); ++i) {
        const auto& [file, reference] = sentences[i];
        const size_t before = terminal.received().size();
        dictateRecording(QString(speech) + "/" + file, Road::heldKey);
        EXPECT_TRUE(waitUntil([&] { return linesWith(session->log(), "] paste: ax=").size() > i; }, underLoadSeconds))
            << file.toStdString() << ": nothing pasted";
        // The paste's way through xterm: until nothing more arrives for half a second.
        waitUntil([&] { return terminal.received().size() > before; }, 10);
        for (size_t last = 0; last != terminal.received().size();) {
            last = terminal.received().size();
            QThread::msleep(500);
        }
        const std::string received = terminal.received().substr(before);
        typedTable += file.toStdString() + "\t" + received + "\n";
        const auto heard = words(received);
        for (const auto& word : words(reference)) {
            ++expected;
            arrived += std::find(heard.begin(), heard.end(), word) != heard.end();
        }
    }
    if (const char* out = std::getenv("QUENDRA_REAL_TYPED")) {
        QFile typed(out);
        ASSERT_TRUE(typed.open(QIODevice::WriteOnly));
        typed.write(QByteArray::fromStdString(typedTable));
    }
    EXPECT_GE(10 * arrived, 9 * expected) << arrived << " of " << expected << " words arrived:\n" << typedTable;
}

TEST_F(DesktopDictation, TheSendPhrasePressesReturnAndTheCancelPhraseTypesNothing) {
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    ASSERT_TRUE(startReady()) << "the models never loaded";

    dictate({Slot::hel, Slot::lo, Slot::world, Slot::power, Slot::send}, Road::heldKey);
    EXPECT_TRUE(terminal.waitForReceived("\r", 20)) << terminal.received();
    EXPECT_EQ(terminal.received(), "Hello world\r");
    EXPECT_TRUE(session->logHas("] pressed Return (send after dictating)"));

    const std::string before = terminal.received();
    const size_t logBefore = session->log().size();
    dictate({Slot::again, Slot::power, Slot::cancel}, Road::heldKey);
    EXPECT_TRUE(waitUntil([&] {
        return session->log().find("] discarded by \"power cancel\" (", logBefore) != std::string::npos;
    }, 20))
        << session->log().substr(logBefore);
    waitUntil([] { return false; }, 1);
    EXPECT_EQ(terminal.received(), before);
    EXPECT_EQ(session->log().find("] paste: ax=", logBefore), std::string::npos);
}

// The X server's keyboard layout set for a test and put back afterwards.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const QString& layout) { runTool("setxkbmap", {layout}); }
    ~KeyboardLayout() { runTool("setxkbmap", {"us"}); }
};

// Without an accessibility bus (common on sway, i3 and minimal sessions) and under a layout
// without Latin letters, the key backend alone types into a GTK field: the paste chord's letter
// comes from a spare key, and the second dictation is spaced from the first.
TEST_F(DesktopDictation, WithoutAnAccessibilityBusUnderARussianLayoutTwoDictationsLandSpacedInAGtkField) {
    KeyboardLayout russian("ru");
    TextFieldWindow field({"--empty"}, withoutAccessibilityBus());
    ASSERT_TRUE(field.waitUntilReady()) << "the text window did not take the focus";
    ASSERT_TRUE(startReady()) << "the models never loaded";

    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::heldKey);
    EXPECT_TRUE(field.waitForText("Hello world.", 20)) << field.text();
    dictate({Slot::again, Slot::world, Slot::fullStop}, Road::heldKey);
    EXPECT_TRUE(field.waitForText("Hello world. Again world.", 20)) << field.text();
    EXPECT_TRUE(session->logHas("] accessibility: not available; typing goes on without it"));
    EXPECT_EQ(linesWith(session->log(), "did not take the text").size(), 0u);
}

// Under a layout whose Right Alt is AltGr (German) and without an accessibility bus, the key
// held as a user holds it (AltGr, as the layout names it) dictates: the words are typed and kept
// in History. A held key whose release does not come is ended by a stop link, and its words
// are typed and kept too.
TEST_F(DesktopDictation, WithoutAnAccessibilityBusUnderAGermanLayoutAHeldKeysDictationIsTypedAndInHistory) {
    KeyboardLayout german("de");
    heldKeySymbol = "ISO_Level3_Shift";
    TextFieldWindow field({"--empty"}, withoutAccessibilityBus());
    ASSERT_TRUE(field.waitUntilReady()) << "the text window did not take the focus";
    ASSERT_TRUE(startReady()) << "the models never loaded";

    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::heldKey);
    EXPECT_TRUE(field.waitForText("Hello world.", 20)) << field.text() << "\n" << session->log();
    dictate({Slot::again, Slot::world, Slot::fullStop}, Road::heldKey, Road::linksToQuendra);
    EXPECT_TRUE(field.waitForText("Hello world. Again world.", 20)) << field.text() << "\n" << session->log();
    EXPECT_TRUE(session->logHas("] link: stop"));
    QFile history(session->folder("XDG_DATA_HOME") + "/Quendra/history.jsonl");
    ASSERT_TRUE(waitUntil([&] { return history.exists() && history.size() > 0 && linesWith(session->log(), " words=").size() == 2; },
                          10))
        << session->log();
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray stored = history.readAll();
    EXPECT_NE(stored.indexOf("\"text\":\"Hello world.\""), -1) << stored.toStdString();
    EXPECT_NE(stored.indexOf("\"text\":\"Again world.\""), -1) << stored.toStdString();
    EXPECT_EQ(linesWith(session->log(), "] mic start: ").size(), 2u) << session->log();
}

// A key held under 0.35 s starts a hands-free dictation that a second press ends; the links
// are the key-less road of desktops without global keys.
class DesktopDictationRoads : public DesktopDictation, public ::testing::WithParamInterface<Road> {};

TEST_P(DesktopDictationRoads, TheRecordingStartedAndEndedThisWayIsTyped) {
    if (GetParam() == Road::links) session->installDesktopEntry();
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    ASSERT_TRUE(startReady()) << "the models never loaded";
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, GetParam());
    EXPECT_TRUE(terminal.waitForReceived("Hello world.", 20)) << terminal.received();
    EXPECT_EQ(terminal.received(), "Hello world.");
}

INSTANTIATE_TEST_SUITE_P(Roads, DesktopDictationRoads, ::testing::Values(Road::tappedKey, Road::links),
                         [](const auto& info) { return info.param == Road::tappedKey ? "TappedKey" : "Links"; });

// The clock every start reads its invocation from, in nanoseconds.
int64_t bootClockNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How often `piece` stands in `text` after `from`.
size_t countAfter(const std::string& text, const std::string& piece, size_t from) {
    size_t count = 0;
    for (size_t at = text.find(piece, from); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// A key held down where the compositor repeats the binding's command: each repeat is another
// `quendra quendra://start`, and only the first starts a recording.
TEST_F(DesktopDictation, StartsRepeatedByAHeldKeyStartOneRecordingAndAreLoggedOnce) {
    ASSERT_TRUE(startReady()) << "the models never loaded";
    const size_t logBefore = session->log().size();
    for (int repeat = 0; repeat < 8; ++repeat) EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://start"}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return countAfter(session->log(), "] link: start", logBefore) >= 2; }, 10));
    waitUntil([] { return false; }, 0.5);
    const std::string log = session->log();
    EXPECT_EQ(countAfter(log, "] link: dictating into ", logBefore), 1u) << log.substr(logBefore);
    EXPECT_EQ(countAfter(log, "] link: start ignored: app is recording", logBefore), 1u) << log.substr(logBefore);
    EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://stop"}).status, 0);
    EXPECT_TRUE(session->logHas("] link: stop"));
}

// A short tap: the press's start began first, but the release's stop reached the instance
// before it. The late start is dropped, and the next press starts as ever.
TEST_F(DesktopDictation, AStartThatArrivesAfterALaterStopStartsNothing) {
    ASSERT_TRUE(startReady()) << "the models never loaded";
    const size_t logBefore = session->log().size();
    const int64_t pressed = bootClockNow();
    waitUntil([] { return false; }, 0.02);  // the release came 20 ms later
    EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://stop"}).status, 0);
    const Finished late = session->run(
        "dbus-send", {"--session", "--print-reply", "--dest=app.quendra.Quendra", "/app/quendra/Quendra",
                      "app.quendra.Quendra.Instance.HandleArguments",
                      "array:string:quendra,quendra://start,--invoked-at=" + QString::number(pressed)});
    EXPECT_EQ(late.status, 0) << late.standardError;
    EXPECT_TRUE(session->logHas("] link: start dropped: invoked before the last stop")) << session->log().substr(logBefore);
    EXPECT_EQ(countAfter(session->log(), "] link: dictating into ", logBefore), 0u);
    EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://start"}).status, 0);
    EXPECT_TRUE(waitUntil([&] { return countAfter(session->log(), "] link: dictating into ", logBefore) == 1; }, 10))
        << session->log().substr(logBefore);
    EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://stop"}).status, 0);
}

// A key bound on sway to start on its press and stop on its release, tapped quickly ten times:
// each pair is exec'd 20 ms apart through a shell (as sway's exec runs them), the start's slower
// to come up (its shell waits 0.1 s before it runs quendra, as a start loading from a cold disk
// would), so the stop reaches the instance first; however they arrive, no recording is left
// running, and the next start records as ever.
TEST_F(DesktopDictation, OnSwayQuickTapsOfALinkKeyLeaveNoRecordingRunning) {
    SKIP_WITHOUT_SWAY();
    session->environment().remove("DISPLAY");
    session->environment().insert("WAYLAND_DISPLAY", QString::fromStdString(waylanddesktop::testing::swayDisplay()));
    session->environment().insert("QT_QPA_PLATFORM", "wayland");
    ASSERT_TRUE(startReady()) << "the models never loaded";
    const size_t logBefore = session->log().size();
    std::vector<std::unique_ptr<QProcess>> links;
    auto exec = [&](const char* link, const char* delay) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(session->environment());
        process->start("/bin/sh", {"-c", QString("sleep %1; exec \"$0\" %2").arg(delay, link), QUENDRA_EXECUTABLE});
        links.push_back(std::move(process));
    };
    for (int tap = 0; tap < 10; ++tap) {
        exec("quendra://start", "0.1");
        waitUntil([] { return false; }, 0.02);
        exec("quendra://stop", "0");
        waitUntil([] { return false; }, 0.3);
    }
    for (auto& link : links) EXPECT_TRUE(link->state() == QProcess::NotRunning || link->waitForFinished(20000));
    // Once what the taps recorded is finished, the instance is idle: a start records.
    bool recorded = false;
    for (int attempt = 0; attempt < 20 && !recorded; ++attempt) {
        const size_t before = session->log().size();
        EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://start"}).status, 0);
        ASSERT_TRUE(waitUntil([&] { return countAfter(session->log(), "] link: start", before) >= 1; }, 10));
        waitUntil([] { return false; }, 0.3);
        const std::string answer = session->log().substr(before);
        ASSERT_EQ(answer.find("start ignored: app is recording"), std::string::npos) << session->log().substr(logBefore);
        recorded = answer.find("] link: dictating into ") != std::string::npos;
        if (!recorded) waitUntil([] { return false; }, 0.5);  // still finishing a tap's recording
    }
    EXPECT_TRUE(recorded) << session->log().substr(logBefore);
    RecordProperty("startsDropped", int(countAfter(session->log(), "] link: start dropped", logBefore)));
    EXPECT_EQ(session->run(QUENDRA_EXECUTABLE, {"quendra://stop"}).status, 0);
}

// On a Wayland session without XWayland and without an accessibility bus: the instance is a
// native client of headless sway, the links start and end the recording, and a Wayland terminal
// gets the words.
TEST_F(DesktopDictation, OnWaylandTheLinksRecordAndTheWordsReachAWaylandTerminal) {
    SKIP_WITHOUT_SWAY();
    session->environment().remove("DISPLAY");
    session->environment().insert("WAYLAND_DISPLAY", QString::fromStdString(waylanddesktop::testing::swayDisplay()));
    session->environment().insert("QT_QPA_PLATFORM", "wayland");
    session->environment().insert("AT_SPI_BUS_ADDRESS", "unix:path=" + scratch.filePath("no-accessibility-bus"));
    session->installDesktopEntry();
    waylanddesktop::testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(startReady()) << "the models never loaded";
    // While the key bound to the links is held (its start given, its stop not yet), the menu
    // does not call the recording hands-free: the key's release ends it.
    std::vector<std::string> menuWhileHeld;
    whileRecording = [&] { menuWhileHeld = qtdesktop::testing::shownLines(session->trayItem()); };
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::links);
    EXPECT_TRUE(terminal.waitForReceived("Hello world.", 20)) << terminal.received();
    ASSERT_FALSE(menuWhileHeld.empty()) << "no menu while recording";
    for (const std::string& line : menuWhileHeld) EXPECT_EQ(line.find("Hands-free"), std::string::npos) << line;
    EXPECT_EQ(waylanddesktop::testing::swayFocusedAppId(), "foot");
    EXPECT_EQ(terminal.received(), "Hello world.");
    EXPECT_TRUE(session->logHas("] desktop backends: desktop probe: Wayland "));
}

// Where the desktop's GlobalShortcuts portal gives the shortcut (KDE Plasma; here a fake portal
// beside sway): its press and release are the dictation key's.
TEST_F(DesktopDictation, OnWaylandThePortalsShortcutPressAndReleaseRecordAndTheWordsAreTyped) {
    SKIP_WITHOUT_SWAY();
    waylanddesktop::testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    session->environment().remove("DISPLAY");
    session->environment().insert("WAYLAND_DISPLAY", QString::fromStdString(waylanddesktop::testing::swayDisplay()));
    session->environment().insert("QT_QPA_PLATFORM", "wayland");
    waylanddesktop::testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(startReady()) << "the models never loaded";
    EXPECT_TRUE(session->logHas("] keys: the desktop's shortcut (GlobalShortcuts portal), key Super+Space"));
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::desktopShortcut);
    EXPECT_TRUE(terminal.waitForReceived("Hello world.", 20)) << terminal.received();
    ASSERT_TRUE(session->logHas(" words="));
    expectRecordedAsLongAsHeld(linesWith(session->log(), " words=").front());
}

// On GNOME (headless mutter with its portal): no virtual keyboard, no data-control, no
// layer-shell. The links start and end the recording, the desktop asks at the first dictation
// and the user allows it, and the words are typed into a GTK window; what the user had copied
// stays on GNOME's clipboard. No bar is shown there (mutter would give it the focus): from a
// dictation's start to its typing the window never loses the keyboard focus.
TEST_F(DesktopDictation, OnGnomeTheLinksRecordAndTheWordsAreTypedIntoAGtkWindowOnceAllowed) {
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_MUTTER_DISPLAY"))
        GTEST_SKIP() << "needs the headless mutter of scripts/desktop-test";
    const QProcessEnvironment gnome = onDesktop(QProcessEnvironment::systemEnvironment(), "QUENDRA_TEST_MUTTER_DISPLAY",
                                                "QUENDRA_TEST_MUTTER_BUS", "GNOME");
    session->environment() =
        onDesktop(session->environment(), "QUENDRA_TEST_MUTTER_DISPLAY", "QUENDRA_TEST_MUTTER_BUS", "GNOME");
    session->installDesktopEntry();
    TextFieldWindow window({}, gnome, "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    GnomeClipboard clipboard(gnome);
    ASSERT_TRUE(clipboard.waitUntilReady()) << clipboard.output();
    ASSERT_TRUE(clipboard.focus(window)) << window.output();
    window.tell("copy copied before");
    ASSERT_TRUE(waitUntil([&] { return clipboard.read() == "copied before"; }, underLoadSeconds)) << clipboard.output();
    session->first().setProcessEnvironment(session->environment());
    session->first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session->logHas("] speech model ready (")) << "the models never loaded";
    // The user answers the desktop's dialog whenever it comes.
    QProcess consent;
    consent.setProcessEnvironment(gnome);
    consent.start("/usr/bin/python3", {QUENDRA_SOURCE_TREE "/Platform/Wayland/testing/allow_remote_desktop.py",
                                       QString::number(underLoadSeconds)});
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::links);
    EXPECT_TRUE(waitUntil([&] { return consent.state() == QProcess::NotRunning; }, underLoadSeconds + 10));
    EXPECT_EQ(consent.exitCode(), 0) << consent.readAllStandardError().toStdString();
    EXPECT_TRUE(window.waitForText("Hello world.", underLoadSeconds)) << window.output() << session->log();
    EXPECT_TRUE(session->logHas("] paste: typed 12 characters as keys; the clipboard is untouched"));
    // The front app is known from the first dictation on.
    const auto firstTiming = linesWith(session->log(), " words=");
    ASSERT_EQ(firstTiming.size(), 1u) << session->log();
    EXPECT_EQ(firstTiming[0].find(" app=unknown "), std::string::npos) << firstTiming[0];
    EXPECT_EQ(window.output().find("control: "), std::string::npos) << "a Control key came: " << window.output();
    EXPECT_EQ(clipboard.read(), "copied before") << clipboard.output();

    // Allowed now: a second dictation, during which the window keeps the focus all along.
    const size_t seen = window.output().size();
    dictate({Slot::again, Slot::world, Slot::fullStop}, Road::links);
    EXPECT_TRUE(window.waitForText("Hello world. Again world.", underLoadSeconds)) << window.output() << session->log();
    const std::string during = window.output().substr(seen);
    const size_t typed = during.find("text: Hello world. A");
    ASSERT_NE(typed, std::string::npos) << during;
    EXPECT_EQ(during.substr(0, typed).find("unfocused"), std::string::npos) << during;
}

// The environment of an app on GNOME (headless mutter) or KDE Plasma (headless KWin). On KDE
// every app, Quendra too, finds the accessibility bus on the desktop's session bus, as in a
// Plasma session: KDE's own (Qt 5) programs read no other.
QProcessEnvironment onGnomeOrKde(QProcessEnvironment environment, bool gnome) {
    if (gnome)
        return onDesktop(std::move(environment), "QUENDRA_TEST_MUTTER_DISPLAY", "QUENDRA_TEST_MUTTER_BUS", "GNOME");
    environment = onDesktop(std::move(environment), "QUENDRA_TEST_KWIN_DISPLAY", "QUENDRA_TEST_KWIN_BUS", "KDE");
    environment.remove("AT_SPI_BUS_ADDRESS");
    return environment;
}

// GTK 3 and GTK 4 windows (GNOME's own Text Editor, Console and Files are GTK 4), each focused
// and holding text before Quendra starts, on GNOME and on KDE Plasma: the first dictation after
// each start knows the app in front and is spaced from the text before the caret.
struct FrontAppCase {
    const char* desktop;  // "GNOME" or "KDE"
    const char* gtk;      // "3" or "4"
};
class DesktopFrontApp : public DesktopDictation, public ::testing::WithParamInterface<FrontAppCase> {};

TEST_P(DesktopFrontApp, TheFirstDictationAfterEachStartNamesTheAppAndIsSpaced) {
    const bool gnome = std::string(GetParam().desktop) == "GNOME";
    if (qEnvironmentVariableIsEmpty(gnome ? "QUENDRA_TEST_MUTTER_DISPLAY" : "QUENDRA_TEST_KWIN_DISPLAY"))
        GTEST_SKIP() << "needs the headless " << (gnome ? "mutter" : "KWin") << " of scripts/desktop-test";
    const QProcessEnvironment desktopApps = onGnomeOrKde(QProcessEnvironment::systemEnvironment(), gnome);
    session->environment() = onGnomeOrKde(session->environment(), gnome);
    TextFieldWindow window({"--gtk", GetParam().gtk, "--text", "Hi."}, desktopApps,
                           "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    // A headless mutter gives the keyboard focus once some keyboard has typed.
    std::optional<GnomeClipboard> gnomeKeyboard;
    if (gnome) {
        gnomeKeyboard.emplace(desktopApps);
        ASSERT_TRUE(gnomeKeyboard->waitUntilReady()) << gnomeKeyboard->output();
        ASSERT_TRUE(gnomeKeyboard->focus(window)) << window.output();
    } else {
        ASSERT_TRUE(window.waitForLine("focused")) << window.output();
    }
    std::string expected = "Hi.";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const size_t logBefore = session->log().size();
        session->first().setProcessEnvironment(session->environment());
        session->first().start(QUENDRA_EXECUTABLE, {});
        ASSERT_TRUE(waitUntil([&] { return session->log().find("] speech model ready (", logBefore) != std::string::npos; },
                              underLoadSeconds))
            << "the models never loaded";
        // GNOME asks once per run, at the first dictation: the user allows it.
        QProcess consent;
        if (gnome) {
            consent.setProcessEnvironment(desktopApps);
            consent.start("/usr/bin/python3", {QUENDRA_SOURCE_TREE "/Platform/Wayland/testing/allow_remote_desktop.py",
                                               QString::number(underLoadSeconds)});
        }
        dictate({Slot::hel, Slot::lo, Slot::world, Slot::again, Slot::fullStop}, Road::linksToQuendra);
        expected += " Hello world again.";
        EXPECT_TRUE(window.waitForText(expected, underLoadSeconds)) << window.output() << session->log().substr(logBefore);
        const std::string log = session->log().substr(logBefore);
        const auto timings = linesWith(log, " words=");
        ASSERT_EQ(timings.size(), 1u) << log;
        RecordProperty("timing" + std::to_string(start), timings[0]);
        EXPECT_EQ(timings[0].find(" app=unknown "), std::string::npos) << timings[0];
        EXPECT_EQ(log.find("] link: dictating into ?"), std::string::npos) << log;
        EXPECT_EQ(log.find("the app in front when the dictation started is unknown"), std::string::npos) << log;
        if (gnome) {
            EXPECT_TRUE(waitUntil([&] { return consent.state() == QProcess::NotRunning; }, underLoadSeconds));
        }
        session->first().terminate();
        ASSERT_TRUE(waitUntil([&] { return session->first().state() == QProcess::NotRunning; }, underLoadSeconds));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopFrontApp,
                         ::testing::Values(FrontAppCase{"GNOME", "3"}, FrontAppCase{"GNOME", "4"},
                                           FrontAppCase{"KDE", "3"}, FrontAppCase{"KDE", "4"}),
                         [](const auto& info) {
                             return std::string(info.param.desktop) + "Gtk" + info.param.gtk;
                         });

// The dictations on KWin, Plasma's shell among them, are a suite of their own: each suite runs as
// one test under the desktop tests' time bound, and KWin's are the slowest to start.
class DesktopDictationOnKde : public DesktopDictation {};

// On KDE Plasma with Plasma's shell started after Quendra and nothing copied: Plasma's desktop is
// in front (its frame active, nothing focused in it). The dictation is not pasted there (a paste
// on Plasma's desktop asks for a file name to keep the clipboard in): the text is left on the
// clipboard, where wl-paste reads it, and the bar says so. Plasma's clipboard reads what Quendra
// offers and may close its pipe early; Quendra runs on, and the next key typed into a window
// comes without Control.
TEST_F(DesktopDictationOnKde, WithPlasmasDesktopInFrontTheTextIsLeftOnTheClipboardAndNoKeyStaysDown) {
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_KWIN_DISPLAY"))
        GTEST_SKIP() << "needs the headless KWin of scripts/desktop-test";
    const QString plasmashell = QStandardPaths::findExecutable("plasmashell");
    if (plasmashell.isEmpty()) GTEST_SKIP() << "needs Plasma's shell (plasma-desktop)";
    const QProcessEnvironment kde = onGnomeOrKde(QProcessEnvironment::systemEnvironment(), false);
    session->environment() = onGnomeOrKde(session->environment(), false);
    session->first().setProcessEnvironment(session->environment());
    session->first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session->logHas("] speech model ready (")) << "the models never loaded";
    ASSERT_TRUE(session->logHas("] posting: the desktop allowed key posting (RemoteDesktop portal)")) << session->log();

    // Plasma's shell, in a home of its own, comes up after Quendra; its desktop takes the focus.
    QProcessEnvironment plasma = kde;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        plasma.insert(name, session->folder(QString("plasma-") + name));
    QProcess shell;
    shell.setProcessEnvironment(plasma);
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.start(plasmashell, {"--no-respawn"});
    auto plasmaShows = [&] {
        return qtdesktop::testing::runProgram(
            "/usr/bin/python3", {QUENDRA_SOURCE_TREE "/Platform/ATSPI/testing/accessible_app.py", "plasmashell"}, kde, {},
            30);
    };
    ASSERT_TRUE(waitUntil([&] { return plasmaShows().find("active: Desktop") != std::string::npos; }, underLoadSeconds))
        << plasmaShows();

    const size_t logBefore = session->log().size();
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::again, Slot::fullStop}, Road::linksToQuendra);
    EXPECT_TRUE(waitUntil([&] { return session->log().find("] bar: ", logBefore) != std::string::npos; },
                          underLoadSeconds))
        << session->log().substr(logBefore);
    const std::string log = session->log().substr(logBefore);
    EXPECT_THAT(log, ::testing::HasSubstr("] paste: held, the desktop (plasmashell) has the focus; text on the clipboard"));
    EXPECT_THAT(log, ::testing::HasSubstr(
                         "] bar: The desktop has the focus, not a text field: text is on the clipboard (Ctrl+V)"));
    auto clipboard = [&] {
        return qtdesktop::testing::runProgram("sh", {"-c", "wl-paste --no-newline 2>/dev/null || :"}, kde, {}, 10);
    };
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "Hello world again."; }, underLoadSeconds)) << clipboard();
    EXPECT_EQ(plasmaShows().find("Filename for clipboard content"), std::string::npos) << plasmaShows();
    waitUntil([] { return false; }, 1);  // Plasma's clipboard has read what it wanted
    EXPECT_EQ(session->first().state(), QProcess::Running)
        << "Quendra ended with status " << session->first().exitCode() << "\n" << session->log().substr(logBefore);

    // The next key, typed into a window that takes the focus from the desktop, comes alone.
    TextFieldWindow window({}, kde, "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    ASSERT_TRUE(window.waitForLine("focused")) << window.output();
    desktopKeyboard = std::make_unique<ReportingScript>("Platform/Wayland/testing/portal_keys.py", QStringList{}, kde);
    ASSERT_TRUE(desktopKeyboard->waitForLine("ready")) << desktopKeyboard->output();
    holdKey("press", 30);  // A
    holdKey("release", 30);
    EXPECT_TRUE(window.waitForText("a", underLoadSeconds)) << window.output();
    EXPECT_EQ(window.output().find("control: "), std::string::npos) << "the key came with Control: " << window.output();
    shell.terminate();
    if (!shell.waitForFinished(10000)) shell.kill();
}

// A run killed with SIGKILL between its paste chord's Control press and release leaves Control
// down in the server, and every key after it comes as Ctrl+key (a stand-in holds the chord: on KDE
// a RemoteDesktop session of the desktop portal, on X11 XTest's keyboard, pressed by a process
// that is killed or ends then). The next start releases the chords' keys through its key poster
// once, and the key typed after it comes alone.
TEST_F(DesktopDictationOnKde, AControlLeftDownByARunKilledInsideThePasteChordIsReleasedByTheNextStart) {
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_KWIN_DISPLAY"))
        GTEST_SKIP() << "needs the headless KWin of scripts/desktop-test";
    const QProcessEnvironment kde = onKwin();
    TextFieldWindow window({}, kde, "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    ASSERT_TRUE(window.waitForLine("focused")) << window.output();
    desktopKeyboard = std::make_unique<ReportingScript>("Platform/Wayland/testing/portal_keys.py", QStringList{}, kde);
    ASSERT_TRUE(desktopKeyboard->waitForLine("ready")) << desktopKeyboard->output();
    {
        ReportingScript killedInTheChord("Platform/Wayland/testing/portal_keys.py", QStringList{}, kde);
        ASSERT_TRUE(killedInTheChord.waitForLine("ready")) << killedInTheChord.output();
        killedInTheChord.tell("press 29");  // Left Control
        ASSERT_TRUE(killedInTheChord.waitForLine("done: press 29")) << killedInTheChord.output();
    }  // killed (SIGKILL) with its Control down
    holdKey("press", 30);  // A
    holdKey("release", 30);
    ASSERT_TRUE(window.waitForLine("control: a")) << "Control was not left down: " << window.output();

    const size_t before = window.output().size();
    session->first().setProcessEnvironment(session->environment());
    session->first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session->logHas("] posting: the paste chords' keys released (RemoteDesktop portal)")) << session->log();
    holdKey("press", 30);
    holdKey("release", 30);
    EXPECT_TRUE(window.waitForText("a", underLoadSeconds)) << window.output();
    EXPECT_EQ(window.output().find("control: ", before), std::string::npos)
        << "the key came with Control: " << window.output().substr(before);
}

TEST_F(DesktopDictation, OnX11AControlLeftDownByARunKilledInsideThePasteChordIsReleasedByTheNextStart) {
    x11desktop::testing::LoggingTerminal terminal;
    ASSERT_TRUE(terminal.started());
    terminal.focus();
    runTool("xdotool", {"keydown", "Control_L"});  // its process ends with the key down
    runTool("xdotool", {"key", "a"});
    ASSERT_TRUE(terminal.waitForReceived("\x01")) << "Control was not left down: " << terminal.received();

    ASSERT_TRUE(session->startFirst());
    ASSERT_TRUE(session->logHas("] launched pid=")) << session->log();
    runTool("xdotool", {"key", "a"});
    EXPECT_TRUE(terminal.waitForReceived("a")) << terminal.received();
    EXPECT_EQ(terminal.received(), std::string("\x01") + "a");
}

// On KDE Plasma (headless KWin with its portal): the desktop's GlobalShortcuts portal gives the
// dictation shortcut at start, and KWin's RemoteDesktop session is made then too (KDE asks nothing
// of an application outside a sandbox). The first hold of the shortcut after the start, 3 s
// long, records until its release and is typed into a GTK window; a dictation by the links
// follows; the user sets another key in the desktop's shortcut settings, and its press and
// release record a third; what the user had copied comes back each time.
TEST_F(DesktopDictationOnKde, TheDesktopsShortcutRecordsAndTheWordsAreTypedIntoAGtkWindow) {
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_KWIN_DISPLAY"))
        GTEST_SKIP() << "needs the headless KWin of scripts/desktop-test";
    const QProcessEnvironment kde = onKwin();
    TextFieldWindow window({}, kde, "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    ASSERT_TRUE(window.waitForLine("focused")) << window.output();
    window.tell("copy copied before");
    // Until the window's copy has reached the compositor, wl-paste finds nothing and says so.
    auto clipboard = [&] {
        return qtdesktop::testing::runProgram("sh", {"-c", "wl-paste --no-newline 2>/dev/null || :"}, kde, {}, 10);
    };
    ASSERT_TRUE(waitUntil([&] { return clipboard() == "copied before"; }, underLoadSeconds)) << clipboard();
    desktopKeyboard = std::make_unique<ReportingScript>("Platform/Wayland/testing/portal_keys.py", QStringList{}, kde);
    ASSERT_TRUE(desktopKeyboard->waitForLine("ready")) << desktopKeyboard->output();

    const size_t beforeStart = window.output().size();
    // What the instance leaves running when it quits (its clipboard's keeper) becomes this
    // process's child, so its end is seen: an exit, not a signal.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    session->first().setProcessEnvironment(session->environment());
    session->first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session->logHas("] speech model ready (")) << "the models never loaded";
    // No tray here: the window with the menu appears, and the field keeps the focus all along.
    EXPECT_TRUE(session->logHas("] status item: no system tray on this desktop")) << session->log();
    waitUntil([] { return false; }, 1);
    EXPECT_EQ(window.output().find("unfocused", beforeStart), std::string::npos) << window.output().substr(beforeStart);
    const std::string listed = "hotkey: GlobalShortcuts portal shortcut \"dictate\" listed, key Meta+Space";
    EXPECT_TRUE(session->logHas(listed));
    EXPECT_TRUE(session->logHas("] posting: the desktop allowed key posting (RemoteDesktop portal)")) << session->log();
    // Promptly, on a bus where this start is the first to turn accessibility on: the desktop's
    // portal, a Qt program, joins the accessibility bus then, and a join that waits for a
    // registry out of reach would hold the shortcut back for two D-Bus timeouts (50 s).
    const auto listedAfter = secondsIntoLog(session->log(), listed);
    ASSERT_TRUE(listedAfter.has_value()) << session->log();
    EXPECT_LT(*listedAfter, 20) << session->log();
    // The first hold, 3 s of Meta+Space from press to release (longer when the words take
    // longer to play), some words in the middle.
    {
        const size_t logBefore = session->log().size();
        const QString wav = scratch.filePath("first.wav");
        writeWav(wav, velomir::testing::scriptedToneSamples({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}));
        shortcutKeys = {125, 57};  // Left Meta, Space
        QProcess room;
        startRoomNoise(room);
        ASSERT_TRUE(room.waitForStarted());
        press(Road::desktopKeys);
        EXPECT_TRUE(waitUntil([&] { return session->log().find("] mic start: ", logBefore) != std::string::npos; },
                              underLoadSeconds));
        playToTheMicrophone(wav);
        waitUntil([&] { return Clock::now() - hold.pressGiven >= std::chrono::seconds(3); }, 5);
        release(Road::desktopKeys);
        room.kill();
        room.waitForFinished();
        EXPECT_TRUE(window.waitForText("Hello world.", underLoadSeconds)) << window.output() << session->log();
        const std::string log = session->log().substr(logBefore);
        const auto timings = linesWith(log, " words=");
        ASSERT_EQ(timings.size(), 1u) << log;
        RecordProperty("firstHold", timings[0]);
        expectRecordedAsLongAsHeld(timings[0]);
        EXPECT_EQ(linesWith(log, "hotkey: released (Deactivated").size(), 1u) << log;
        EXPECT_EQ(log.find(" at 0.000 s"), std::string::npos) << log;
        // Nothing was asked of the portal while the key was down: the session was made before.
        const std::string whole = session->log();
        const size_t pressedAt = whole.find("] hotkey: pressed (Activated");
        EXPECT_LT(whole.find("] posting: the desktop allowed key posting"), pressedAt) << whole;
        EXPECT_EQ(whole.find("] posting: asking the desktop", pressedAt), std::string::npos) << whole;
        EXPECT_TRUE(waitUntil([&] { return clipboard() == "copied before"; }, underLoadSeconds)) << clipboard();
    }

    // As System Settings › Shortcuts does: another key for Quendra's shortcut, Meta+F9.
    const int meta = 0x10000000, f9 = 0x01000038;
    const Finished chosen = session->run(
        "dbus-send", {"--session", "--print-reply", "--dest=org.kde.kglobalaccel", "/kglobalaccel",
                      "org.kde.KGlobalAccel.setForeignShortcut",
                      "array:string:quendra,dictate,quendra,Dictate (hold to talk)",
                      "array:int32:" + QString::number(meta | f9)});
    ASSERT_EQ(chosen.status, 0) << chosen.standardError;
    EXPECT_TRUE(session->logHas("hotkey: GlobalShortcuts portal shortcut \"dictate\" changed, key Meta+F9"))
        << session->log();

    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::linksToQuendra);
    EXPECT_TRUE(window.waitForText("Hello world. Hello world.", underLoadSeconds)) << window.output() << session->log();
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "copied before"; }, underLoadSeconds)) << clipboard();

    shortcutKeys = {125, 67};  // Left Meta, F9
    const size_t beforeThird = session->log().size();
    dictate({Slot::again, Slot::world, Slot::fullStop}, Road::desktopKeys);
    EXPECT_TRUE(window.waitForText("Hello world. Hello world. Again world.", underLoadSeconds))
        << window.output() << session->log();
    const auto thirdTimings = linesWith(session->log().substr(beforeThird), " words=");
    ASSERT_EQ(thirdTimings.size(), 1u) << session->log().substr(beforeThird);
    expectRecordedAsLongAsHeld(thirdTimings[0]);
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "copied before"; }, underLoadSeconds)) << clipboard();
    const std::string log = session->log();
    EXPECT_EQ(linesWith(log, "] mic start: ").size(), 3u) << log;
    EXPECT_THAT(log, ::testing::HasSubstr("keys: the desktop's shortcut (GlobalShortcuts portal), key Meta+Space"));
    // The key the desktop keeps for Quendra goes back to its first, so that a run repeated on the
    // same desktop (--gtest_repeat) starts as this one did.
    const int space = 0x20;
    const Finished restored = session->run(
        "dbus-send", {"--session", "--print-reply", "--dest=org.kde.kglobalaccel", "/kglobalaccel",
                      "org.kde.KGlobalAccel.setForeignShortcut",
                      "array:string:quendra,dictate,quendra,Dictate (hold to talk)",
                      "array:int32:" + QString::number(meta | space)});
    ASSERT_EQ(restored.status, 0) << restored.standardError;
    EXPECT_TRUE(session->logHas("hotkey: GlobalShortcuts portal shortcut \"dictate\" changed, key Meta+Space"))
        << session->log();

    // Quendra quits with no clipboard manager running: what the user had copied stays, held by
    // the keeper it was handed to, which ends once something else is copied.
    session->first().terminate();
    ASSERT_TRUE(waitUntil([&] { return session->first().state() == QProcess::NotRunning; }, underLoadSeconds));
    // The compositor forgets a gone client's clipboard once it has seen the client go: a read at
    // once may come before that.
    waitUntil([] { return false; }, 1);
    EXPECT_EQ(clipboard(), "copied before");
    const std::string handed = "] clipboard: handed to its keeper (pid ";
    const size_t at = session->log().find(handed);
    ASSERT_NE(at, std::string::npos) << session->log();
    const std::string& whole = session->log();
    int pid = 0;
    std::from_chars(whole.data() + at + handed.size(), whole.data() + whole.size(), pid);
    const QString keeper = QString("/proc/%1/stat").arg(pid);
    auto keeperRuns = [&] {
        QFile stat(keeper);
        return stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(keeperRuns());
    window.tell("copy copied after");
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "copied after"; }, underLoadSeconds)) << clipboard();
    int status = 0;
    EXPECT_TRUE(waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, underLoadSeconds))
        << "the keeper still runs";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the keeper ended " << (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status)) : "with an error");
}

// On KDE Plasma in a GTK 4 field, twice: a dictation, then "x" typed right after its full stop
// and a pause in the typing, which the correction learner looks at. Typing after a dictation
// corrects nothing: the third dictation is typed as it was said, and the dictionary learned no
// word with a full stop.
TEST_F(DesktopDictationOnKde, TypingAfterADictationTeachesTheLearnerNothing) {
    if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_KWIN_DISPLAY"))
        GTEST_SKIP() << "needs the headless KWin of scripts/desktop-test";
    const QProcessEnvironment kde = onGnomeOrKde(QProcessEnvironment::systemEnvironment(), false);
    session->environment() = onGnomeOrKde(session->environment(), false);
    TextFieldWindow window({"--gtk", "4"}, kde, "Platform/Wayland/testing/typed_text_window.py");
    ASSERT_TRUE(window.waitUntilReady()) << window.output();
    ASSERT_TRUE(window.waitForLine("focused")) << window.output();
    desktopKeyboard = std::make_unique<ReportingScript>("Platform/Wayland/testing/portal_keys.py", QStringList{}, kde);
    ASSERT_TRUE(desktopKeyboard->waitForLine("ready")) << desktopKeyboard->output();
    session->first().setProcessEnvironment(session->environment());
    session->first().start(QUENDRA_EXECUTABLE, {});
    ASSERT_TRUE(session->logHas("] speech model ready (")) << "the models never loaded";

    const std::vector<Slot> words{Slot::hel, Slot::lo, Slot::world, Slot::again, Slot::fullStop};
    std::string expected;
    for (size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE("dictation " + std::to_string(round));
        dictate(words, Road::linksToQuendra);
        expected += (expected.empty() ? "" : " ") + std::string("Hello world again.");
        ASSERT_TRUE(window.waitForText(expected, underLoadSeconds)) << window.output() << session->log();
        ASSERT_TRUE(waitUntil([&] { return linesWith(session->log(), "] learn: watching the field in ").size() == round; },
                              underLoadSeconds))
            << session->log();
        holdKey("press", 45);  // X
        holdKey("release", 45);
        expected += "x";
        ASSERT_TRUE(window.waitForText(expected, underLoadSeconds)) << window.output();
        // The look after the pause (the next dictation's start looks once more).
        ASSERT_TRUE(waitUntil([&] {
            const std::string log = session->log();
            const size_t paused = log.rfind("] learn: typing paused in ");
            return linesWith(log, "] learn: typing paused in ").size() == round &&
                   log.find("] learn: checked the field in ", paused) != std::string::npos;
        }, underLoadSeconds)) << session->log();
    }
    dictate(words, Road::linksToQuendra);
    expected += " Hello world again.";
    EXPECT_TRUE(window.waitForText(expected, underLoadSeconds)) << window.output() << session->log();
    const std::string log = session->log();
    EXPECT_THAT(linesWith(log, "] learn: added "), ::testing::IsEmpty());
    EXPECT_THAT(linesWith(log, " correction in "), ::testing::IsEmpty());
    QFile dictionary(session->folder("XDG_DATA_HOME") + "/Quendra/dictionary.json");
    if (dictionary.open(QIODevice::ReadOnly)) {
        const auto entries = nlohmann::json::parse(dictionary.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(entries.is_array()) << dictionary.fileName().toStdString();
        for (const auto& entry : entries)
            EXPECT_EQ(entry.value("term", std::string()).find('.'), std::string::npos) << entry.dump();
    }
    session->first().terminate();
    ASSERT_TRUE(waitUntil([&] { return session->first().state() == QProcess::NotRunning; }, underLoadSeconds));
}

// One thread of a process held still, found by its name: ptrace's seize and interrupt stop that
// thread alone (as a debugger in non-stop mode does), the others run on. Let go when released
// or destroyed.
class HeldThread {
public:
    HeldThread(qint64 pid, const QByteArray& name) {
        const QDir tasks(QString("/proc/%1/task").arg(pid));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + "/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) tid_ = task.toInt();
        }
        if (tid_ <= 0 || ptrace(PTRACE_SEIZE, tid_, nullptr, nullptr) != 0) {
            tid_ = 0;
            return;
        }
        int status = 0;
        held_ = ptrace(PTRACE_INTERRUPT, tid_, nullptr, nullptr) == 0 && waitpid(tid_, &status, __WALL) == tid_;
    }
    ~HeldThread() { release(); }
    bool held() const { return held_; }
    void release() {
        if (tid_ > 0) ptrace(PTRACE_DETACH, tid_, nullptr, nullptr);
        tid_ = 0;
        held_ = false;
    }

private:
    pid_t tid_ = 0;
    bool held_ = false;
};

// A finish that stalls (its thread held, as a stuck recognizer holds it) is ended at once by a
// stop on X11 and on sway, and on GNOME by the toggle that the README binds there to the one key:
// the bar says it was not typed, History keeps the dictation, and the text that comes once the
// thread goes on fills in that History item, typed nowhere.
class DesktopStalledFinish : public DesktopDictation, public ::testing::WithParamInterface<const char*> {};

TEST_P(DesktopStalledFinish, AStopEndsItAtOnceAndTheLateTextJoinsItsHistoryItem) {
    const std::string desktop = GetParam();
    std::unique_ptr<x11desktop::testing::LoggingTerminal> xterm;
    std::unique_ptr<waylanddesktop::testing::SwayTerminal> foot;
    std::unique_ptr<TextFieldWindow> window;
    if (desktop == "sway") {
        SKIP_WITHOUT_SWAY();
        session->environment().remove("DISPLAY");
        session->environment().insert("WAYLAND_DISPLAY", QString::fromStdString(waylanddesktop::testing::swayDisplay()));
        session->environment().insert("QT_QPA_PLATFORM", "wayland");
        foot = std::make_unique<waylanddesktop::testing::SwayTerminal>();
        ASSERT_TRUE(foot->started());
        ASSERT_TRUE(startReady()) << "the models never loaded";
    } else if (desktop == "GNOME") {
        if (qEnvironmentVariableIsEmpty("QUENDRA_TEST_MUTTER_DISPLAY"))
            GTEST_SKIP() << "needs the headless mutter of scripts/desktop-test";
        const QProcessEnvironment gnome = onGnomeOrKde(QProcessEnvironment::systemEnvironment(), true);
        session->environment() = onGnomeOrKde(session->environment(), true);
        window = std::make_unique<TextFieldWindow>(QStringList{}, gnome, "Platform/Wayland/testing/typed_text_window.py");
        ASSERT_TRUE(window->waitUntilReady()) << window->output();
        session->first().setProcessEnvironment(session->environment());
        session->first().start(QUENDRA_EXECUTABLE, {});
        ASSERT_TRUE(session->logHas("] speech model ready (")) << "the models never loaded";
    } else {
        xterm = std::make_unique<x11desktop::testing::LoggingTerminal>();
        ASSERT_TRUE(xterm->started());
        xterm->focus();
        ASSERT_TRUE(startReady()) << "the models never loaded";
    }
    HeldThread finishing(session->first().processId(), "dictation.finis");
    ASSERT_TRUE(finishing.held()) << "the finish's thread was not found or could not be held";
    dictate({Slot::hel, Slot::lo, Slot::world, Slot::fullStop}, Road::linksToQuendra);
    // The stop, as a desktop's shortcut sends it, while the finish waits for its thread: GNOME's
    // custom shortcut runs `quendra quendra://toggle`.
    const size_t logBefore = session->log().size();
    QElapsedTimer sinceStop;
    sinceStop.start();
    const Finished stop =
        desktop == "GNOME"
            ? session->run(QUENDRA_EXECUTABLE, {"quendra://toggle"})
            : session->run("dbus-send", {"--session", "--print-reply", "--dest=app.quendra.Quendra", "/app/quendra/Quendra",
                                         "app.quendra.Quendra.Instance.HandleArguments",
                                         "array:string:quendra,quendra://stop"});
    ASSERT_EQ(stop.status, 0) << stop.standardError;
    const qint64 sent = sinceStop.elapsed();
    ASSERT_TRUE(waitUntil([&] { return session->log().find("] finish: stopped ", logBefore) != std::string::npos; },
                          underLoadSeconds))
        << session->log().substr(logBefore);
    // Bounded from the moment the instance had the stop (the call returned) to the line read.
    const qint64 ended = sinceStop.elapsed() - sent;
    RecordProperty("stopToEndedMs", int(ended));
    EXPECT_LE(ended, 1000) << session->log().substr(logBefore);
    EXPECT_TRUE(session->logHas("] link: stop: the finish is ended, not typed"));

    finishing.release();
    EXPECT_TRUE(session->logHas("its History item filled in")) << session->log().substr(logBefore);
    QFile history(session->folder("XDG_DATA_HOME") + "/Quendra/history.jsonl");
    ASSERT_TRUE(waitUntil([&] {
        if (!history.open(QIODevice::ReadOnly)) return false;
        const QByteArray lines = history.readAll();
        history.close();
        return lines.contains("\"text\":\"Hello world.\"");
    }, underLoadSeconds));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = history.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << history.fileName().toStdString();
    EXPECT_NE(lines[0].indexOf("\"notPasted\":true"), -1) << lines[0].toStdString();
    EXPECT_NE(lines[0].indexOf("only after the dictation was stopped"), -1) << lines[0].toStdString();
    EXPECT_EQ(xterm ? xterm->received() : foot ? foot->received() : window->text(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopStalledFinish, ::testing::Values("X11", "sway", "GNOME"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

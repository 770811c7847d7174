// The whole "--transcribe" road through the program itself: models downloaded from the local test
// hub (generated recognizer bundles whose audio scripts the decode) through QUENDRA_MODELS, then
// WAV, MP3 and MP4 recordings of the same scripted speech.
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using audiofixtures::TemporaryFolder;
using velomir::testing::Slot;

class TranscribeEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = std::make_unique<Shared>();
        velomir::testing::writeScriptedRepository(
            shared_->folder / "hub" / velomir::remotePath(velomir::Repo::parakeetUltra), velomir::AsrModelVersion::ultra);
        mlbundle::writeDiarizerBundles(shared_->folder / "hub" / velomir::remotePath(velomir::Repo::diarizer));
        shared_->hub = std::make_unique<testhub::TestHub>(shared_->folder / "hub");

        // The test hub's recording, "Hello world again." in five seconds and two voices, as a float
        // WAV; and the scripted speech alone, which no voice speaks and a lossy codec keeps.
        for (const auto& [name, samples] :
             {std::pair{"talk.wav", mlbundle::findScriptedRecording("talk")->samples(8)},
              std::pair{"voiceless.wav", velomir::testing::scriptedSamples(80000, {{10, Slot::hel}, {11, Slot::lo},
                                                                                  {14, Slot::world}, {40, Slot::again},
                                                                                  {41, Slot::fullStop}})}}) {
            avfoundation::WAVFileWriter writer(shared_->folder / name, 16000, 1,
                                               avfoundation::WAVFileWriter::SampleFormat::float32);
            writer.write(samples);
            writer.close();
        }
    }
    static void TearDownTestSuite() { shared_.reset(); }

    // The program with its user folders and temporary folder inside the test's own folder.
    foundation::ProcessResult run(std::vector<std::string> arguments) const { return foundation::runProcess(command(arguments)); }
    std::vector<std::string> command(const std::vector<std::string>& arguments,
                                     const fs::path& configuration = configurationFolder()) const {
        std::vector<std::string> command = {"env",
                                            "HOME=" + (shared_->folder / "home").string(),
                                            "XDG_DATA_HOME=" + (shared_->folder / "data").string(),
                                            "XDG_STATE_HOME=" + (shared_->folder / "state").string(),
                                            "XDG_CONFIG_HOME=" + configuration.string(),
                                            "TMPDIR=" + temporary.path().string(),
                                            "QUENDRA_MODELS=" + shared_->hub->baseURL(),
                                            "QUENDRA_MODELS_FALLBACK=" + shared_->hub->baseURL(),
                                            QUENDRA_EXECUTABLE,
                                            "--transcribe"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }
    static fs::path recording(const std::string& name) { return shared_->folder / name; }
    static fs::path configurationFolder() { return shared_->folder / "config"; }
    static std::string appLogText() {
        const auto log = shared_->folder / "state" / "Quendra" / "Quendra.log";
        return fs::exists(log) ? foundation::readFileText(log) : std::string();
    }
    static fs::path cachedModels() { return shared_->folder / "data" / "Velomir" / "Models"; }
    static size_t fileRequests() {
        size_t count = 0;
        for (const auto& request : shared_->hub->requests()) count += request.path.find("/resolve/") != std::string::npos;
        return count;
    }

    TemporaryFolder temporary;

private:
    struct Shared {
        TemporaryFolder scratch;
        fs::path folder = scratch.path();
        std::unique_ptr<testhub::TestHub> hub;
    };
    static inline std::unique_ptr<Shared> shared_;
};

TEST_F(TranscribeEndToEnd, WavMp3AndMp4GiveTheScriptedTranscriptAndASecondRunDownloadsNothing) {
    const auto wav = recording("talk.wav");
    const auto first = run({wav.string()});
    ASSERT_EQ(first.exitStatus, 0) << first.standardError;
    EXPECT_EQ(first.standardOutput, "Hello world again.\n");
    const size_t downloaded = fileRequests();
    EXPECT_GT(downloaded, 0u);

    // MP3 is lossy: at a high rate and bit rate the scripted frames alone survive it (and the
    // reader's resampling back to 16 kHz), not beside the voices; an MP4 carries the sound
    // losslessly.
    audiofixtures::runFfmpeg({"-i", recording("voiceless.wav").string(), "-ar", "48000", "-c:a", "libmp3lame", "-b:a",
                              "320k", recording("talk.mp3").string()});
    audiofixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=5", "-i", wav.string(),
                              "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-c:a", "alac", recording("talk.mp4").string()});
    for (const char* name : {"talk.wav", "talk.mp3", "talk.mp4"}) {
        const auto result = run({recording(name).string(), "--verbose"});
        EXPECT_EQ(result.exitStatus, 0) << name << "\n" << result.standardError;
        EXPECT_EQ(result.standardOutput, "Hello world again.\n") << name;
        EXPECT_NE(result.standardError.find("  Reading the audio\u2026 "), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find(" words=3 speakers=0\n"), std::string::npos) << result.standardError;
    }
    EXPECT_EQ(fileRequests(), downloaded);
    EXPECT_EQ(temporary.entryCount(), 0u);
    // The mode read the settings (the user's dictionary) but changed none: nothing was written.
    EXPECT_FALSE(fs::exists(configurationFolder() / "Quendra")) << "a settings file was written";
}

// The same recognizer set as the compiler writes it in each of its forms: program(1.0) text with
// int8, palettized and fp16 weights, and program(1.3) text with plain weights. Each is downloaded
// from a hub of its own into a models folder of its own and transcribes the same.
TEST_F(TranscribeEndToEnd, TheSetInEitherCompiledFormTranscribesAlike) {
    struct Form {
        const char* name;
        const char* opset;
        bool compressed;
    };
    std::vector<std::string> transcripts;
    for (const Form form : {Form{"ios17-compressed", "ios17", true}, Form{"ios18", "ios18", false}}) {
        SCOPED_TRACE(form.name);
        TemporaryFolder folder;
        const auto repository = folder.path() / "hub" / velomir::remotePath(velomir::Repo::parakeetUltra);
        velomir::testing::writeScriptedRepository(repository, velomir::AsrModelVersion::ultra, form.opset, form.compressed);
        const auto program = foundation::readFileText(repository / "Encoder.mlmodelc" / "model.mil");
        ASSERT_EQ(program.rfind(form.compressed ? "program(1.0)" : "program(1.3)", 0), 0u);
        if (form.compressed) {
            ASSERT_NE(program.find("constexpr_affine_dequantize"), std::string::npos);
        }
        testhub::TestHub hub(folder.path() / "hub");
        auto words = command({recording("talk.wav").string()});
        for (auto& word : words) {
            if (word.rfind("XDG_DATA_HOME=", 0) == 0) word = "XDG_DATA_HOME=" + (folder.path() / "data").string();
            if (word.rfind("QUENDRA_MODELS", 0) == 0) word = word.substr(0, word.find('=') + 1) + hub.baseURL();
        }
        const auto result = foundation::runProcess(words);
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_FALSE(hub.requests().empty());
        transcripts.push_back(result.standardOutput);
    }
    EXPECT_EQ(transcripts[0], "Hello world again.\n");
    EXPECT_EQ(transcripts[1], transcripts[0]);
}

// 5,000 nested arrays in the settings file: the mode runs, the log says why the settings were
// not read, and the file is left for a save of the application to keep aside.
TEST_F(TranscribeEndToEnd, ASettingsFileNestedTooDeepIsReportedAndTheModeRuns) {
    TemporaryFolder configuration;
    const auto settingsFile = configuration.path() / "Quendra" / "defaults.json";
    const std::string tooDeep = "{\"deep\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
    foundation::writeFileAtomically(settingsFile, tooDeep);
    const auto result = foundation::runProcess(command({recording("talk.wav").string()}, configuration.path()));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Hello world again.\n");
    EXPECT_NE(appLogText().find("user defaults: couldn't read defaults.json (nested deeper than 256 levels)"),
              std::string::npos)
        << appLogText();
    EXPECT_EQ(foundation::readFileText(settingsFile), tooDeep);
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFile.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(TranscribeEndToEnd, OutputFilesAndASaveThatFails) {
    TemporaryFolder out;
    const auto wav = recording("talk.wav").string();
    const auto folderResult = run({wav, "--format", "srt", "--output", out.path().string() + "/"});
    ASSERT_EQ(folderResult.exitStatus, 0) << folderResult.standardError;
    EXPECT_EQ(folderResult.standardOutput, "");
    EXPECT_EQ(folderResult.standardError, "Saved " + (out.path() / "talk.srt").string() + "\n");
    EXPECT_EQ(foundation::readFileText(out.path() / "talk.srt"),
              "1\n00:00:00,720 --> 00:00:01,420\nHello world\n\n2\n00:00:03,120 --> 00:00:03,820\nagain.\n");

    const auto notes = out.path() / "notes.txt";
    ASSERT_EQ(run({wav, "--output", notes.string()}).exitStatus, 0);
    EXPECT_EQ(foundation::readFileText(notes), "Hello world again.\n");

    // A file stands where the output folder should be: nothing can be written below it.
    const auto blocked = notes / "talk.txt";
    const auto failed = run({wav, "--output", blocked.string()});
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_EQ(failed.standardError.rfind("Couldn't save " + blocked.string() + " (", 0), 0u) << failed.standardError;
    EXPECT_EQ(foundation::readFileText(notes), "Hello world again.\n");
    EXPECT_EQ(out.entryCount(), 2u);
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// What --output names is never destroyed: not the recording itself (under any name), not a link,
// not a pipe or device, not the permissions of a file it replaces.
TEST_F(TranscribeEndToEnd, TheOutputKeepsTheRecordingLinksPipesAndPermissions) {
    TemporaryFolder out;
    const std::string transcript = "Hello world again.\n";
    const auto copy = out.path() / "copy.wav";
    fs::copy_file(recording("talk.wav"), copy);
    const std::string recorded = foundation::readFileText(copy);
    const auto alias = out.path() / "alias.wav";
    fs::create_symlink(copy, alias);
    for (const auto& named : {copy, alias}) {
        const auto refused = run({copy.string(), "--output", named.string()});
        EXPECT_EQ(refused.exitStatus, 1) << named;
        EXPECT_NE(refused.standardError.find("--output would overwrite the recording itself."), std::string::npos)
            << refused.standardError;
        EXPECT_EQ(foundation::readFileText(copy), recorded);
    }

    const auto target = out.path() / "target.txt", link = out.path() / "link.txt";
    foundation::writeFileAtomically(target, std::string("old"));
    fs::create_symlink("target.txt", link);  // relative, as ln -s writes it
    ASSERT_EQ(run({recording("talk.wav").string(), "--output", link.string()}).exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(foundation::readFileText(target), transcript);

    const auto secret = out.path() / "secret.txt";
    foundation::writeFileAtomically(secret, std::string("old"), 0600);
    ASSERT_EQ(run({recording("talk.wav").string(), "--output", secret.string()}).exitStatus, 0);
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(foundation::readFileText(secret), transcript);

    // A reader holds the FIFO open (read-write, so opening never blocks); the transcript must
    // arrive through it, with the FIFO still in place.
    const auto fifo = out.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto piped = run({recording("talk.wav").string(), "--output", fifo.string()});
    char buffer[256];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(piped.exitStatus, 0) << piped.standardError;
    EXPECT_EQ(std::string(buffer, got > 0 ? std::size_t(got) : 0), transcript);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A transcript that cannot reach standard output is a failure that says why, not a silent exit 0.
TEST_F(TranscribeEndToEnd, ATranscriptStandardOutputRefusesFailsTheCommand) {
    std::vector<std::string> toFullDevice = {"sh", "-c", "exec \"$@\" > /dev/full", "sh"};
    for (const auto& word : command({recording("talk.wav").string()})) toFullDevice.push_back(word);
    const auto full = foundation::runProcess(toFullDevice);
    EXPECT_EQ(full.exitStatus, 1);
    EXPECT_NE(full.standardError.find("Couldn't write the transcript to standard output (No space left on device)"),
              std::string::npos)
        << full.standardError;

    std::vector<std::string> toClosed = {"sh", "-c", "exec \"$@\" >&-", "sh"};
    for (const auto& word : command({recording("talk.wav").string()})) toClosed.push_back(word);
    const auto closed = foundation::runProcess(toClosed);
    EXPECT_EQ(closed.exitStatus, 1);
    EXPECT_NE(closed.standardError.find("Couldn't write the transcript to standard output"), std::string::npos)
        << closed.standardError;
}

// A header stating a rate no recording has is refused before anything is converted: at 1 Hz these
// 20 KB would become 640 MB of 16 kHz samples, at 1.9 GHz the resampler's filter takes gigabytes.
TEST_F(TranscribeEndToEnd, ASampleRateNoRecordingHasIsRefused) {
    for (uint32_t hertz : {1u, 1900000000u}) {
        const std::string rate = std::to_string(hertz), name = "rate-" + rate + ".wav";
        audiofixtures::writeBytes(recording(name), audiofixtures::wavBytes({.sampleRate = hertz}, std::string(20000, '\x10')));
        const auto result = run({recording(name).string()});
        EXPECT_EQ(result.exitStatus, 1) << rate;
        EXPECT_EQ(result.standardOutput, "") << rate;
        EXPECT_EQ(result.standardError, "Couldn't transcribe " + name + ". Is it an audio or video file? (The audio file \u201C" +
                                             name + "\u201D has a sample rate of " + rate +
                                             " Hz; only 1000 to 768000 Hz can be read.)\n");
        EXPECT_EQ(temporary.entryCount(), 0u) << rate;
    }
}

// Files that hold no sound: each message gives the true reason and advice that works here.
TEST_F(TranscribeEndToEnd, AFileWithoutSoundIsRefusedWithItsTrueReason) {
    const std::string convert =
        " Convert it to WAV or M4A (for example with `ffmpeg -i input output.wav`) and try again.";
    audiofixtures::writeBytes(recording("empty.mp3"), "");
    audiofixtures::writeBytes(recording("notes.mp3"), "Meeting notes: call Anna back on Tuesday.\n");
    audiofixtures::writeBytes(recording("passwd"),
                              "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n");
    const auto pipe = temporary.path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string notAudio =
        "This file isn\u2019t audio or video: its contents are in no audio or video format." + convert;
    struct Case {
        std::string path, name, reason;
    };
    const std::vector<Case> cases = {
        {recording("empty.mp3").string(), "empty.mp3",
         "This file is empty (0 bytes), so it has no sound to transcribe."},
        {recording("notes.mp3").string(), "notes.mp3", notAudio},
        {recording("passwd").string(), "passwd", notAudio},
        {"/dev/null", "null", "Not a regular file: /dev/null is a character device"},
        {pipe.string(), "pipe.wav", "Not a regular file: " + pipe.string() + " is a pipe"},
    };
    for (const auto& [path, name, reason] : cases) {
        const auto result = run({path});
        EXPECT_EQ(result.exitStatus, 1) << path;
        EXPECT_EQ(result.standardOutput, "") << path;
        EXPECT_EQ(result.standardError,
                  "Couldn't transcribe " + name + ". Is it an audio or video file? (" + reason + ")\n");
    }
    EXPECT_EQ(temporary.entryCount(), 1u);  // the pipe alone
}

// Neither address has the model (two hubs serving nothing): the message names the model, both addresses and the two ways
// out, with the folder where a copied model must be.
TEST_F(TranscribeEndToEnd, AModelThatCannotBeDownloadedIsNamedWithTheWaysOut) {
    TemporaryFolder emptyHub, data;
    testhub::TestHub primary(emptyHub.path()), fallback(emptyHub.path());
    auto words = command({recording("talk.wav").string()});
    for (auto& word : words) {
        if (word.rfind("XDG_DATA_HOME=", 0) == 0) word = "XDG_DATA_HOME=" + data.path().string();
        if (word.rfind("QUENDRA_MODELS=", 0) == 0) word = "QUENDRA_MODELS=" + primary.baseURL();
        if (word.rfind("QUENDRA_MODELS_FALLBACK=", 0) == 0) word = "QUENDRA_MODELS_FALLBACK=" + fallback.baseURL();
    }
    const auto result = foundation::runProcess(words);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(primary.requests().empty());
    EXPECT_FALSE(fallback.requests().empty());
    const std::string start = "Couldn't transcribe talk.wav. Couldn't download the speech model (Parakeet Ultra) from " +
                              primary.baseURL() + " or " + fallback.baseURL() + " (";
    const std::string end = "). Set QUENDRA_MODELS to a mirror, or place the model folder at " +
                            (data.path() / "Velomir" / "Models" / velomir::folderName(velomir::Repo::parakeetUltra)).string() + "/.\n";
    // The speech package logs its attempts to standard error first; the message is the last line.
    const std::string& error = result.standardError;
    const size_t newline = error.size() < 2 ? std::string::npos : error.rfind('\n', error.size() - 2);
    const std::string lastLine = newline == std::string::npos ? error : error.substr(newline + 1);
    EXPECT_EQ(lastLine.rfind(start, 0), 0u) << error;
    EXPECT_TRUE(lastLine.ends_with(end)) << error;
    EXPECT_FALSE(fs::exists(data.path() / "Velomir" / "Models" / velomir::folderName(velomir::Repo::parakeetUltra) /
                            "Encoder.mlmodelc"));
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// glibc's MALLOC_PERTURB_ fills freed memory with a pattern, so a read of freed memory anywhere
// on the way (downloading, loading the bundles, decoding) changes what the program does.
TEST_F(TranscribeEndToEnd, FreedMemoryFilledWithAPatternChangesNothing) {
    auto words = command({recording("talk.wav").string()});
    words.insert(words.begin() + 1, "MALLOC_PERTURB_=165");
    const auto result = foundation::runProcess(words);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "Hello world again.\n");
}

// Runs `words` with standard error on a terminal of its own and standard output on a pipe: the
// exit status, what was printed and everything the terminal was sent.
struct TerminalRun {
    int exitStatus = -1;
    std::string standardOutput, terminal;
};
TerminalRun runOnTerminal(std::vector<std::string> words) {
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return run;
    const std::string terminalName = ::ptsname(master);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return run;
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
        const int nothing = ::open("/dev/null", O_RDONLY);
        if (terminal < 0 || nothing < 0) ::_exit(126);
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    bool outputOpen = true, terminalOpen = true;
    while (outputOpen || terminalOpen) {
        pollfd fds[2] = {{outputOpen ? output[0] : -1, POLLIN, 0}, {terminalOpen ? master : -1, POLLIN, 0}};
        if (::poll(fds, 2, 60000) <= 0) break;
        char buffer[4096];
        if (outputOpen && fds[0].revents) {
            const ssize_t n = ::read(output[0], buffer, sizeof buffer);
            if (n > 0) run.standardOutput.append(buffer, size_t(n));
            else outputOpen = false;
        }
        if (terminalOpen && fds[1].revents) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) run.terminal.append(buffer, size_t(n));
            else terminalOpen = false;  // EIO once the program's end closed the terminal
        }
    }
    ::close(output[0]);
    ::close(master);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    return run;
}

// "--speakers" downloads the speaker models through the same sources and labels the recording's
// two voices; on a terminal the speaker models' download shows its progress line, as the speech
// model's does.
TEST_F(TranscribeEndToEnd, SpeakersLabelTheTwoVoicesAfterTheSpeakerModelsDownload) {
    TemporaryFolder data;
    auto words = command({recording("talk.wav").string(), "--speakers"});
    for (auto& word : words)
        if (word.starts_with("XDG_DATA_HOME=")) word = "XDG_DATA_HOME=" + data.path().string();  // nothing cached
    const auto result = runOnTerminal(words);
    EXPECT_EQ(result.exitStatus, 0) << result.terminal;
    EXPECT_EQ(result.standardOutput, "Speaker 1: Hello world\n\nSpeaker 2: again.\n") << result.terminal;
    EXPECT_NE(result.terminal.find("Downloading the speech model"), std::string::npos) << result.terminal;
    EXPECT_NE(result.terminal.find("Downloading the speaker models"), std::string::npos) << result.terminal;
    EXPECT_TRUE(fs::exists(data.path() / "Velomir" / "Models" / "speaker-diarization" / "plda-parameters.json"));
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// The diarizer's failure ends the whole command: there is no unlabelled transcript in its place.
// The scripted speech alone is no voice the diarizer hears.
TEST_F(TranscribeEndToEnd, TheDiarizersFailureEndsTheCommand) {
    const auto result = run({recording("voiceless.wav").string(), "--speakers"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    // The diarizer writes its own profiling lines to standard error first.
    const std::string message =
        "\nCouldn't transcribe voiceless.wav. Is it an audio or video file? (No speech detected in audio)\n";
    EXPECT_TRUE(("\n" + result.standardError).ends_with(message)) << result.standardError;
    EXPECT_TRUE(fs::exists(cachedModels() / "speaker-diarization" / "plda-parameters.json"));
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// Ctrl-C while the recording is being read: the program stops as an interrupted command does and
// its temporary sample file is gone.
TEST_F(TranscribeEndToEnd, AnInterruptRemovesTheTemporaryFile) {
    const auto longRecording = recording("long.wav");
    audiofixtures::writeToneWAV(longRecording, 48000, {220, 330}, 180);
    auto words = command({longRecording.string()});
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The sample file appears once the conversion runs, which is after the signals are taken.
    bool started = false;
    for (int i = 0; i < 20000 && !started; ++i) {
        for (const auto& entry : fs::directory_iterator(temporary.path()))
            started = started || entry.path().filename().string().rfind("quendra-", 0) == 0;
        if (!started) ::usleep(250);
    }
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(started);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// The set on this computer has a pipe for a weight file, and every address is closed: the load
// is refused at once (no reader waits on the pipe, so SIGTERM is never needed to end it), and the
// message names the fault as this computer's, not as a failed download.
TEST_F(TranscribeEndToEnd, APipeForAWeightFileIsRefusedAtOnceAndNamedAsLocalDamage) {
    TemporaryFolder data;
    const auto set = data.path() / "Velomir" / "Models" / velomir::folderName(velomir::Repo::parakeetUltra);
    velomir::testing::writeScriptedRepository(set, velomir::AsrModelVersion::ultra);
    const auto weights = set / "Encoder.mlmodelc" / "weights" / "weight.bin";
    fs::remove(weights);
    ASSERT_EQ(::mkfifo(weights.c_str(), 0600), 0);
    auto words = command({recording("talk.wav").string()});
    for (auto& word : words) {
        if (word.rfind("XDG_DATA_HOME=", 0) == 0) word = "XDG_DATA_HOME=" + data.path().string();
        if (word.rfind("QUENDRA_MODELS", 0) == 0) word = word.substr(0, word.find('=') + 1) + "http://127.0.0.1:1";
    }
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto errors = temporary.path() / "stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int output = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(output, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // It ends by itself; if it is still loading after a while, SIGTERM must end it; past that it
    // is killed and the test fails.
    int status = 0;
    bool signalled = false;
    for (int tick = 0; ::waitpid(child, &status, WNOHANG) == 0; ++tick) {
        if (tick == 200) signalled = ::kill(child, SIGTERM) == 0;
        if (tick == 400) ::kill(child, SIGKILL);
        ::usleep(10000);
    }
    EXPECT_FALSE(signalled) << "the load waited on the pipe";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string error = foundation::readFileText(errors);
    EXPECT_NE(error.find("Couldn't transcribe talk.wav. The speech model (Parakeet Ultra) in " + set.string() +
                         " is damaged: "),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    EXPECT_EQ(error.find("Couldn't download"), std::string::npos) << error;
    fs::remove(errors);
}

}  // namespace
}  // namespace quendra

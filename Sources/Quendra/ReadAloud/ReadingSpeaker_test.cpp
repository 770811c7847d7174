// The read-aloud speaker on the generated voice pack, the in-memory sound output and system voice.
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/PocketPacks.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <regex>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test's loop as the main loop, for the voice owner's idle timers.
class LoopDispatcher final : public foundation::Dispatcher {
public:
    // Timers and posted steps run on the loop the test drives, so they advance just while a test
    // runs it; the clock is the system's, so waits take real time.
    explicit LoopDispatcher(foundation::MainLoop& loop) : loop_(loop) {}
    foundation::Clock& clock() override { return foundation::SystemClock::shared(); }
    foundation::MainLoop& mainLoop() override { return loop_; }
    std::shared_ptr<foundation::Executor> makeSerialQueue(std::string label) override {
        return std::make_shared<foundation::SerialQueue>(std::move(label));
    }

private:
    foundation::MainLoop& loop_;
};

// Runs a real speaker and voice owner over a generated pack in a temporary folder, with sound and
// system voice replaced by in-memory ones. Tests start a read, drive the loop until enough ends
// have come, then compare the log lines, notes, utterances and played buffers that were collected.
class ReadingSpeakerTest : public ::testing::Test {
protected:
    // Points packs and clips into the test's own folder, so no clip saved by one test can answer a
    // read in another, and unsets the variables that would otherwise leak in from the developer's
    // environment.
    void SetUp() override {
        environment.set("QUENDRA_POCKET_DIR", (folder.path() / "packs").string());
        environment.set("QUENDRA_CLIP_DIR", (folder.path() / "clips").string());
        environment.set("QUENDRA_POCKET_VOICE", std::nullopt);
        environment.set("QUENDRA_SILENT", std::nullopt);
        environment.set("QUENDRA_KEEP_VOICE_READY", "0");
        environment.set("QUENDRA_MODELS", std::nullopt);
        const auto& pack = NaturalVoice::english();
        const fs::path root = NaturalVoice::packsFolder();
        mlbundle::writePocketBundles(root / "Models" / velomir::folderName(velomir::Repo::pocketTts));
        // Opening the stream is enough to create the marker, which stays empty. The check after it
        // stops a test whose pack wasn't recognised, since its reads would go to the system voice.
        std::ofstream(PocketPacks::completionMarker(root, pack)).flush();
        ASSERT_TRUE(NaturalVoice::isInstalled(pack));
        // What the speaker plays is done at once (as with no sound server): the reads take
        // the voice's time alone, not the audio's.
        audio.setPace(avfoundation::MemoryAudioOutput::Pace::atOnce);
    }
    // The speaker has to go first: `lines`, `notes` and `ends` are declared after it and would be
    // destroyed before it, while its callbacks still write to them.
    void TearDown() override { speaker.reset(); }

    // A second call in one test replaces the speaker but keeps the collected lines, notes and
    // ends, so a test that wants a fresh count must clear them itself.
    Speaker& make() {
        speaker = std::make_unique<Speaker>(Speaker::Services{
            loop, foundation::SystemClock::shared(), queue, audio, synthesizer, preferences, settings, voice,
            [this](const std::string& line) { lines.push_back(line); }});
        speaker->onEnd = [this] { ++ends; };
        speaker->onNote = [this](const Speaker::Note& note) { notes.push_back(note); };
        return *speaker;
    }
    // `ends` keeps adding up over a test, so the count is the total so far and not the number for
    // the latest read. A false result means the time ran out.
    bool runUntilEnds(int count, double seconds = 20) {
        return loop.runUntil([&] { return ends >= count; }, seconds);
    }
    // The pattern has to match the whole line, so a partial one needs ".*" at its end. The size of
    // the result shows how often a line was logged.
    std::vector<std::string> linesMatching(const std::string& pattern) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (std::regex_match(line, std::regex(pattern))) found.push_back(line);
        return found;
    }

    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    foundation::RunLoop loop;
    avfoundation::MemoryAudioOutput audio{loop};
    // One English and one German voice, so a test can tell from the identifier whether the text's
    // language chose the voice.
    avfoundation::MemorySpeechSynthesizer synthesizer{
        loop, {{"en-us", "English (America)", "en-US"}, {"de", "German", "de-DE"}}, 0.001};
    foundation::FixedLanguagePreferences preferences{{"en-US"}};
    MemoryStore store;
    SideFiles sideFiles{folder.path() / "side"};
    Settings settings{store, sideFiles, [] { return false; }};
    LoopDispatcher dispatcher{loop};
    NaturalVoice voice{dispatcher};
    std::shared_ptr<foundation::SerialQueue> queue = std::make_shared<foundation::SerialQueue>("test.naturalVoice");
    std::unique_ptr<Speaker> speaker;
    std::vector<std::string> lines;
    std::vector<Speaker::Note> notes;
    int ends = 0;
};

// The announcement is asked for but no "Reading." clip exists, so the read opens silently and must
// not borrow the system voice for it.
TEST_F(ReadingSpeakerTest, TheNaturalVoiceReadsAnEnglishTextWithoutAnAnnouncementClipYet) {
    auto& reader = make();
    reader.speak("Read Aloud now speaks with the natural voice.", true, false);
    ASSERT_TRUE(runUntilEnds(1)) << ::testing::PrintToString(lines);
    // Keeps the loop going after the first end, so that a second, wrong one would show up in the
    // count.
    loop.runFor(0.2);
    EXPECT_EQ(ends, 1);
    EXPECT_THAT(linesMatching("read aloud voice: pocket \\(en\\)"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud: \"Reading\\.\" not said \\(no clip yet\\)"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: Pocket first audio after \\d+\\.\\d\\ds \\(1 pieces\\)"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: Pocket finished in \\d+\\.\\ds"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud: voice cold \\(no prewarm\\), loading it now"), ::testing::SizeIs(1));
    EXPECT_THAT(synthesizer.spoken(), IsEmpty());
    EXPECT_FALSE(audio.playerLog().empty());
    // The text is a single piece, so the position stays at its start.
    EXPECT_EQ(reader.readAt(), 0);
    EXPECT_FALSE(reader.isReading());
}

// Covers two roads to the system voice: the switch, which gives no note, and a language without a
// pack, which also tells the user that a basic voice reads. There is no English clip here, so in
// both cases the system voice says "Reading." as well.
TEST_F(ReadingSpeakerTest, WithTheNaturalVoiceOffOrNoneForTheLanguageTheSystemVoiceReads) {
    struct Case {
        std::optional<std::string> naturalVoice;
        std::string text, choiceLine;
        std::vector<Speaker::Note> notes;
        std::string voiceIdentifier;
    };
    for (const auto& [naturalVoice, text, choiceLine, expectedNotes, voiceIdentifier] : std::vector<Case>{
             {"0", "Read Aloud now speaks with the natural voice.", "read aloud voice: apple (natural voice off)", {}, "en-us"},
             {std::nullopt, "Das ist ein Satz, den die Stimme auf Deutsch vorliest, und nicht auf Englisch.",
              "read aloud voice: apple (no natural voice for de)", {Speaker::Note::basicVoice("German")}, "de"}}) {
        environment.set("QUENDRA_POCKET_VOICE", naturalVoice);
        lines.clear();
        notes.clear();
        ends = 0;
        auto& reader = make();
        // The synthesizer outlives each case and keeps its list, so the utterances of this case
        // start at the old size.
        const auto spokenBefore = synthesizer.spoken().size();
        reader.speak(text, true, false);
        // Two ends, one for "Reading." and one for the text, because each utterance reports its
        // own.
        ASSERT_TRUE(runUntilEnds(2)) << text;
        // The choice is the first line since a new speaker has nothing to stop, and stopping
        // nothing logs nothing.
        EXPECT_EQ(lines.front(), choiceLine);
        EXPECT_EQ(lines.at(1), "read aloud: \"Reading.\" in the Mac's voice");
        EXPECT_EQ(notes, expectedNotes);
        const std::vector<avfoundation::Utterance> spoken(synthesizer.spoken().begin() + long(spokenBefore),
                                                          synthesizer.spoken().end());
        ASSERT_EQ(spoken.size(), 2u);
        EXPECT_EQ(spoken[0].text, "Reading.");
        EXPECT_EQ(spoken[1].text, text);
        EXPECT_EQ(spoken[1].voiceIdentifier, voiceIdentifier);
        EXPECT_TRUE(audio.playerLog().empty());
    }
}

// Without a Pocket pack, English reads with Kokoro (here its generated set: 600 samples a frame,
// 1 + id mod 3 frames a token), each piece cut into 80 ms frames; the system voice reads instead
// once it is chosen in Settings.
TEST_F(ReadingSpeakerTest, WithoutAPocketPackKokoroReadsEnglishUnlessTheSystemVoiceIsChosen) {
    const fs::path root = NaturalVoice::packsFolder();
    // Without its marker the Pocket pack no longer counts as installed, which leaves English to
    // Kokoro. The pack has to be off before `readingPack` is asked below.
    fs::remove(PocketPacks::completionMarker(root, NaturalVoice::english()));
    const auto kokoro = KokoroPacks::english();
    const fs::path set = NaturalVoice::folder(kokoro, root);
    mlbundle::writeKokoroStageBundles(set);
    mlbundle::writeKokoroVocabulary(set / "vocab.json");
    const auto voiceBytes = mlbundle::kokoroVoicePackBytes(1.0f);
    std::ofstream(set / "af_heart.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(voiceBytes.data()), std::streamsize(voiceBytes.size()));
    ASSERT_EQ(NaturalVoice::readingPack("en", settings), kokoro);
    ASSERT_TRUE(NaturalVoice::isInstalled(kokoro));

    auto& reader = make();
    reader.speak("The read has 2 pieces. Kokoro says both of them.", false, false);
    ASSERT_TRUE(runUntilEnds(1, 60)) << ::testing::PrintToString(lines);
    EXPECT_THAT(linesMatching("read aloud voice: kokoro \\(en\\)"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: Kokoro first audio after \\d+\\.\\d\\ds \\(2 pieces\\)"),
                ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: Kokoro finished in \\d+\\.\\ds"), ::testing::SizeIs(1));
    EXPECT_THAT(voice.loadedKeys(), ElementsAre("en"));
    EXPECT_THAT(synthesizer.spoken(), IsEmpty());
    ASSERT_GE(audio.playerLog().size(), 2u);
    std::size_t samples = 0;
    for (const auto& buffer : audio.playerLog()) {
        // 1920 samples are 80 ms at 24000 samples a second, the longest buffer a piece may be cut
        // into.
        EXPECT_LE(buffer.sampleCount, 1920u);
        samples += buffer.sampleCount;
    }
    // Shows that cutting neither loses nor pads samples. Four frames make 2400 samples, which go
    // out as 1920 and 480; padding the rest to 1920 would give 3840, which is no multiple of 600.
    EXPECT_EQ(samples % std::size_t(mlbundle::kKokoroSamplesPerFrame), 0u);
    EXPECT_GT(reader.readAt().value_or(0), 0);  // the second piece began

    // The same speaker is used on purpose: the setting is looked up at each read, so a change
    // takes effect without building a new one.
    settings.systemVoiceChosen = true;
    reader.speak("The system voice reads this.", false, false);
    ASSERT_TRUE(runUntilEnds(2));
    EXPECT_THAT(linesMatching("read aloud voice: apple \\(the system voice chosen in Settings\\)"), ::testing::SizeIs(1));
    ASSERT_EQ(synthesizer.spoken().size(), 1u);
}

// A quiet sine wave that comes out the same each time, so a clip's length in samples is what
// identifies it in the player's log.
std::vector<float> tone(std::size_t samples) {
    std::vector<float> out(samples);
    for (std::size_t index = 0; index < samples; ++index) out[index] = 0.4f * std::sin(0.05f * float(index));
    return out;
}

TEST_F(ReadingSpeakerTest, ClipsAnswerShortTextsAndOpenReadsWithoutLoadingTheVoiceForThem) {
    const auto& english = NaturalVoice::english();
    // Saved as "Chrome" and asked for as "chrome." below, so the lookup has to disregard the
    // capital and the full stop.
    PocketRead::saveClip(tone(4800), english, "Chrome");
    PocketRead::saveClip(tone(4800), english, "Reading.");
    auto& reader = make();

    reader.speak("chrome.", false, false);
    ASSERT_TRUE(runUntilEnds(1));
    EXPECT_THAT(linesMatching("read aloud voice: said from its clip \\(7 chars\\), no voice to load"), ::testing::SizeIs(1));
    // No engine was loaded, which is the point of answering from a clip.
    EXPECT_THAT(voice.loadedKeys(), IsEmpty());

    // A text without a natural voice: the English clip opens, then the system voice reads.
    const std::string german = "Das ist ein Satz, den die Stimme auf Deutsch vorliest, und nicht auf Englisch.";
    reader.speak(german, true, false);
    // Checked before the loop runs again: the plan is logged inside `speak`, while the system
    // voice has to wait for the clip to end.
    EXPECT_THAT(linesMatching("read aloud: \"Reading\\.\" from the natural voice's clip, then the Mac's voice reads"),
                ::testing::SizeIs(1));
    EXPECT_THAT(synthesizer.spoken(), IsEmpty());  // not before the clip has played
    ASSERT_TRUE(loop.runUntil([&] { return !synthesizer.spoken().empty(); }, 5));
    EXPECT_EQ(synthesizer.spoken().front().text, german);
    // The total is two, not three, because the opening clip hands over to the system voice and
    // reports no end.
    ASSERT_TRUE(runUntilEnds(2));

    reader.speak("Read Aloud now speaks with the natural voice.", true, false);
    // The whole-line match leaves out the German read's line, which goes on after "clip", so this
    // counts the English read alone.
    EXPECT_THAT(linesMatching("read aloud: \"Reading\\.\" from the natural voice's clip"), ::testing::SizeIs(1));
    ASSERT_TRUE(runUntilEnds(3, 20));
    ASSERT_FALSE(audio.playerLog().empty());
    EXPECT_EQ(audio.playerLog()[2].sampleCount, 4800u);  // after the two clips, "Reading." opens the read
}

// The clip is found under another capitalisation than the one read. The second text is as short
// but is read without `keepClip`, so it must leave nothing behind.
TEST_F(ReadingSpeakerTest, AOnePieceReadKeepsItsReplyClipWhenAsked) {
    auto& reader = make();
    reader.speak("Slack", false, true);
    ASSERT_TRUE(runUntilEnds(1));
    EXPECT_TRUE(PocketRead::existingClip(NaturalVoice::english(), "slack"));
    reader.speak("Open the tab", false, false);
    ASSERT_TRUE(runUntilEnds(2));
    EXPECT_FALSE(PocketRead::existingClip(NaturalVoice::english(), "Open the tab"));
}

TEST_F(ReadingSpeakerTest, TheSystemVoiceTakesTheReadingSpeedsRateAndLeavesNormalAlone) {
    environment.set("QUENDRA_POCKET_VOICE", "0");
    auto& reader = make();
    struct Case {
        ReadingSpeed speed;
        float rate;
    };
    // Normal is compared with a default utterance instead of a number, because at that speed the
    // speaker must not set a rate at all.
    for (const auto& [speed, rate] : std::vector<Case>{{ReadingSpeed::slower, 0.36f},
                                                       {ReadingSpeed::normal, avfoundation::Utterance{}.rate},
                                                       {ReadingSpeed::fast, 0.53f},
                                                       {ReadingSpeed::fastest, 0.55f}}) {
        reader.speedOverride = speed;
        const int before = ends;
        reader.speak("Read this.", false, false);
        ASSERT_TRUE(runUntilEnds(before + 1));
        EXPECT_EQ(synthesizer.spoken().back().rate, rate) << int(speed);
    }
}

TEST_F(ReadingSpeakerTest, AStopDuringANaturalVoiceReadEndsItOnceWithoutTheFinishedLine) {
    auto& reader = make();
    std::string text;
    // Twelve sentences give the read enough pieces that it is still under way when its first audio
    // is logged; a short text could finish before the stop.
    for (int index = 0; index < 12; ++index) text += "Sentence number " + std::to_string(index) + " goes on a little. ";
    reader.speak(text, false, false);
    ASSERT_TRUE(loop.runUntil([&] { return !linesMatching("read aloud voice: Pocket first audio.*").empty(); }, 20));
    reader.stop();
    // The speaker is idle as soon as `stop` returns, although the end has yet to come through the
    // loop.
    EXPECT_FALSE(reader.isReading());
    // Long enough for the posted end to arrive, and for late work from the voice queue to show
    // whether it wrongly adds a finished line or another end.
    loop.runFor(0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_THAT(linesMatching("read aloud voice: Pocket stopped"), ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: Pocket finished.*"), IsEmpty());
    reader.stop();  // nothing plays: no line, no end
    loop.runFor(0.1);
    EXPECT_EQ(ends, 1);
    EXPECT_THAT(linesMatching("read aloud voice: Pocket stopped"), ::testing::SizeIs(1));
}

TEST_F(ReadingSpeakerTest, ASecondReadStopsTheFirstBeforeItsChoiceIsLogged) {
    auto& reader = make();
    std::string text;
    for (int index = 0; index < 12; ++index) text += "Sentence number " + std::to_string(index) + " goes on a little. ";
    reader.speak(text, false, false);
    ASSERT_TRUE(loop.runUntil([&] { return !linesMatching("read aloud voice: Pocket first audio.*").empty(); }, 20));
    // Drops the first read's lines, so that the indexes below start at what the second `speak`
    // logs.
    lines.clear();
    reader.speak("Read Aloud now speaks with the natural voice.", false, false);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "read aloud voice: Pocket stopped");
    EXPECT_EQ(lines[1], "read aloud voice: pocket (en)");
    // The first end belongs to the stopped read and the second to the new one; only the new one
    // may log that it finished.
    ASSERT_TRUE(runUntilEnds(2));
    EXPECT_THAT(linesMatching("read aloud voice: Pocket finished in .*"), ::testing::SizeIs(1));
}

// The output refuses each start, so both the first attempt and the retry fail. The note counts the
// pieces not read, here one for each of the two sentences.
TEST_F(ReadingSpeakerTest, APlayerThatCannotStartTwiceReadsNothingAndSaysAllWereSkipped) {
    audio.setPlayerStartFailure("no sound server answers");
    auto& reader = make();
    reader.speak("One sentence here. And a second one.", false, false);
    // The loop has not run yet, so both attempts and their lines must come from within `speak`
    // itself.
    EXPECT_THAT(lines, ::testing::IsSupersetOf({
                           "read aloud voice: Pocket player didn't start (no sound server answers); trying once more",
                           "read aloud voice: Pocket player failed (no sound server answers); nothing read"}));
    EXPECT_EQ(notes, std::vector{Speaker::Note::skipped(2)});
    EXPECT_FALSE(reader.isReading());
    // A read that could not play anything still has to report its end, or a caller waiting for it
    // would hang.
    ASSERT_TRUE(runUntilEnds(1, 2));
    EXPECT_THAT(synthesizer.spoken(), IsEmpty());
}

TEST_F(ReadingSpeakerTest, AVoiceThatCannotLoadSkipsTheReadAndNeverFallsBackToTheSystemVoice) {
    const auto model = NaturalVoice::folder(NaturalVoice::english(), NaturalVoice::packsFolder()) / "cond_prefill.mlmodelc";
    // Overwrites the model's files but leaves them in place, so the pack is still chosen and the
    // failure comes when the voice loads.
    for (const auto& entry : fs::recursive_directory_iterator(model))
        if (entry.is_regular_file()) std::ofstream(entry.path(), std::ios::trunc) << "broken";
    auto& reader = make();
    reader.speak("Read Aloud now speaks with the natural voice.", false, false);
    // Waits for the speaker to go idle instead of for an end, so the extra turn of the loop below
    // can show that exactly one end came.
    ASSERT_TRUE(loop.runUntil([&] { return !reader.isReading(); }, 20)) << ::testing::PrintToString(lines);
    EXPECT_THAT(linesMatching("read aloud voice: Pocket could not start again \\(.*\\); skipped the last 1 of 1 pieces"),
                ::testing::SizeIs(1));
    EXPECT_THAT(linesMatching("read aloud voice: skipped 1 of 1 pieces the natural voice couldn't say"),
                ::testing::SizeIs(1));
    EXPECT_EQ(notes, std::vector{Speaker::Note::skipped(1)});
    loop.runFor(0.1);
    EXPECT_EQ(ends, 1);
    // The system voice stays silent even though it could read the English text; the user gets the
    // note instead.
    EXPECT_THAT(synthesizer.spoken(), IsEmpty());
}

}  // namespace
}  // namespace quendra

// "--read-speed-test": its options, the system voice's measure, the sections on a recorded reading
// path, and the mode through the program.
#include "Sources/Quendra/Shell/ReadSpeedBench.hpp"

#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <charconv>
#include <gmock/gmock.h>

#include <regex>
#include <sstream>

namespace quendra {
namespace {

// Every case goes in as a whole argument vector, with the program's name and the mode's flag ahead
// of its own words. The rows cover a run count that isn't a number, one missing at the end of the
// line, a leading plus sign and an unknown word. The -1 row comes back as -1: the parser hands a
// count below 1 through unchanged, and refusing it is left to runMode.
TEST(ReadSpeedBenchOptions, NoSectionRunsTheFirstFourAndTheRunsAreTheWholeNumberAfterRuns) {
    struct Case {
        std::vector<std::string> words;
        bool apple, stretch, speeds, confirm, click;
        long long runs;
    };
    for (const auto& [words, apple, stretch, speeds, confirm, click, runs] : std::vector<Case>{
             {{}, true, true, true, true, false, 3},
             {{"--confirm", "--apple"}, true, false, false, true, false, 3},
             {{"--runs", "x", "--speeds"}, false, false, true, false, false, 3},
             {{"--speeds", "--runs"}, false, false, true, false, false, 3},
             {{"--runs", "+2", "--stretch", "--loud"}, false, true, false, false, false, 2},
             {{"--runs", "-1"}, true, true, true, true, false, -1},
             {{"--click", "--runs", "5"}, false, false, false, false, true, 5},
         }) {
        std::vector<std::string> arguments{"quendra", "--read-speed-test"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const auto options = ReadSpeedBench::parseOptions(arguments);
        const std::string shown = ::testing::PrintToString(words);
        EXPECT_EQ(options.apple, apple) << shown;
        EXPECT_EQ(options.stretch, stretch) << shown;
        EXPECT_EQ(options.speeds, speeds) << shown;
        EXPECT_EQ(options.confirm, confirm) << shown;
        EXPECT_EQ(options.click, click) << shown;
        EXPECT_EQ(options.runs, runs) << shown;
    }
}

// The rates are compared exactly, not nearly, so a sweep that added 0.01 over and over in single
// precision could drift and fail here. Index 20 is 0.30 + 20 × 0.01 = 0.50, and index 40 is the
// last.
TEST(ReadSpeedBenchOptions, TheSweepHas41RatesFrom030To070AndASilentSpeedIsMeasuredAgainstAMillisecond) {
    const auto rates = ReadSpeedBench::sweepRates();
    ASSERT_EQ(rates.size(), 41u);
    EXPECT_EQ(rates.front(), 0.30f);
    EXPECT_EQ(rates[20], 0.50f);
    EXPECT_EQ(rates.back(), 0.70f);
    // A length of 0 is raised to 0.001 s before dividing, so 15 / 0.001 = 15000 instead of a
    // division by zero; 15 / 12 = 1.25 is the ordinary case.
    EXPECT_DOUBLE_EQ(ReadSpeedBench::speedUp(15, 0), 15000);
    EXPECT_DOUBLE_EQ(ReadSpeedBench::speedUp(15, 12), 1.25);
    EXPECT_EQ(std::string(ReadSpeedBench::sampleText).size(), 278u);
}

// Writes the buffers it was given on the loop, then the end unless told to hang.
class ScriptedSynthesizer final : public avfoundation::SpeechSynthesizer {
public:
    // The loop is kept by reference and must outlive the synthesizer. With `ends` false the end
    // callback is never posted, which leaves the caller to its timeout.
    ScriptedSynthesizer(foundation::MainLoop& loop, std::vector<avfoundation::AudioBuffer> buffers, bool ends)
        : loop_(loop), buffers_(std::move(buffers)), ends_(ends) {}
    // The one voice has the same language as currentLanguageCode, so the read-aloud choice has a
    // match to find; the apple test expects its identifier, "en-us", on the utterance.
    std::vector<avfoundation::Voice> voices() const override { return {{"en-us", "English", "en-US"}}; }
    std::string currentLanguageCode() const override { return "en-US"; }
    // Neither callback is called here, so a measure that spoke aloud instead of writing would
    // count no audio.
    void speak(const avfoundation::Utterance&, std::function<void(bool)>, std::function<void(avfoundation::SpokenWord)>) override {}
    void stopSpeaking() override {}
    bool isSpeaking() const override { return false; }
    void write(const avfoundation::Utterance& utterance, std::function<void(const avfoundation::AudioBuffer&)> onBuffer,
               std::function<void()> done) override {
        written.push_back(utterance);
        // Buffers are posted, not delivered on the spot, so write returns before the first one
        // arrives and the caller has to run the loop to get any. Each task holds its own copy of
        // the buffer, and the end is posted after them so that it comes last.
        for (const auto& buffer : buffers_) loop_.post([onBuffer, buffer] { onBuffer(buffer); });
        if (ends_) loop_.post(done);
    }
    std::vector<avfoundation::Utterance> written;

private:
    foundation::MainLoop& loop_;
    std::vector<avfoundation::AudioBuffer> buffers_;
    bool ends_;
};

// Each buffer lasts samples / channels / sample rate. The middle one has 48000 samples in two
// channels at 24000 Hz, so 48000 / 2 / 24000 = 1 s, and the three add up to 3 s. Leaving out the
// channels would give 4 s.
TEST(ReadSpeedBenchApple, TheSecondsAreTheFramesOverTheRateAndAVoiceThatNeverEndsGivesWhatItMadeAfterAMinute) {
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop(clock);
    const std::vector<avfoundation::AudioBuffer> halves{{std::vector<float>(24000), 24000, 1},
                                                        {std::vector<float>(48000), 24000, 2},
                                                        {std::vector<float>(24000), 24000, 1}};
    ScriptedSynthesizer ending(loop, halves, true);
    EXPECT_DOUBLE_EQ(ReadSpeedBench::appleSeconds(ending, loop, 0.36f), 3.0);
    // The same synthesizer is measured a second time: a count carried over from the first read
    // would give 6 here.
    EXPECT_DOUBLE_EQ(ReadSpeedBench::appleSeconds(ending, loop, std::nullopt), 3.0);
    ASSERT_EQ(ending.written.size(), 2u);
    EXPECT_EQ(ending.written[0].text, ReadSpeedBench::sampleText);
    EXPECT_EQ(ending.written[0].rate, 0.36f);
    // Without a rate the utterance keeps the one it is constructed with, so the test compares
    // against a fresh Utterance and not a number.
    EXPECT_EQ(ending.written[1].rate, avfoundation::Utterance{}.rate);
    EXPECT_EQ(ending.written[0].voiceIdentifier, "en-us");

    // A single buffer of 12000 / 24000 = 0.5 s and no end: the measure has to give up at its
    // default 60 s and still return the half second it counted.
    ScriptedSynthesizer hanging(loop, {{std::vector<float>(12000), 24000, 1}}, false);
    // The minute is read from the clock the loop was built on, so the timeout is checked in that
    // clock's time.
    const double before = clock.monotonicSeconds();
    EXPECT_DOUBLE_EQ(ReadSpeedBench::appleSeconds(hanging, loop, std::nullopt), 0.5);
    EXPECT_NEAR(clock.monotonicSeconds() - before, 60, 1e-6);
}

// The speaker and the voice as a log of what the sections asked, each read taking 0.25 s with its
// first audio after 0.1 s.
struct RecordedPath {
    // One list for all the calls, so the tests can check their order across different functions
    // and not just how often each was made.
    std::vector<std::string> calls;
    bool installed = true;
    // The functions hold a pointer to this object, so it must stay in place and alive while the
    // path is used. `request` is left empty, and calling an empty std::function throws, so this
    // path serves the sections that don't time a read request.
    ReadSpeedBench::ReadingPath path() {
        ReadSpeedBench::ReadingPath path;
        // Asking whether the pack is installed isn't logged, so a section that asks and then stops
        // leaves the list empty. The member is read at each call, so a test may change it
        // beforehand.
        path.installed = [this] { return installed; };
        path.load = [this] { calls.push_back("load"); };
        path.unload = [this] { calls.push_back("unload"); };
        path.makeClips = [this] { calls.push_back("clips"); };
        path.warmInBackground = [this] { calls.push_back("warm"); };
        // Seconds become whole milliseconds, so a wait of 3 s is logged as "wait 3000".
        path.wait = [this](double seconds) { calls.push_back("wait " + std::to_string(int(seconds * 1000))); };
        path.forgetClip = [this](const std::string& text) { calls.push_back("forget " + text); };
        path.setSpeed = [this](std::optional<ReadingSpeed> speed) {
            calls.push_back("speed " + (speed ? std::string(title(*speed)) : std::string("none")));
        };
        path.read = [this](const std::string& text, bool learn) {
            // Twelve characters are enough to tell the texts apart: the sample paragraph shows as
            // "The build pa", while a shorter text such as "New tab" is kept whole.
            calls.push_back((learn ? "learn " : "read ") + text.substr(0, 12));
            return ReadSpeedBench::Timing{0.1, 0.25};
        };
        return path;
    }
};

// The lines are gathered by reference while run is working, so everything printed is there when it
// returns; the calls stay in the caller's `recorded`.
std::vector<std::string> runSections(ReadSpeedBench::Options options, RecordedPath& recorded) {
    std::vector<std::string> lines;
    ReadSpeedBench::run(options, [&](const std::string& line) { lines.push_back(line); }, recorded.path());
    return lines;
}

// Four speeds of two runs give eight lines. The warm-up read has no line of its own, so its time
// never mixes with the measured ones.
TEST(ReadSpeedBenchSections, SpeedsWarmUpOnceThenReadTheParagraphEachRunAtEachSpeed) {
    RecordedPath recorded;
    const auto lines = runSections({.speeds = true, .runs = 2}, recorded);
    EXPECT_THAT(lines, ::testing::ElementsAre("read-speed-test: speeds Slower run 1: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Slower run 2: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Normal run 1: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Normal run 2: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Fast run 1: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Fast run 2: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Fastest run 1: first audio 100 ms, read in 0.25 s",
                                              "read-speed-test: speeds Fastest run 2: first audio 100 ms, read in 0.25 s"));
    // The speed is set once before its two reads, and the closing "speed none" hands the choice
    // back to the setting. Without that last call the Fastest speed would stay in force after the
    // section.
    EXPECT_THAT(recorded.calls,
                ::testing::ElementsAre("load", "read Warming up.", "speed Slower", "read The build pa", "read The build pa",
                                       "speed Normal", "read The build pa", "read The build pa", "speed Fast",
                                       "read The build pa", "read The build pa", "speed Fastest", "read The build pa",
                                       "read The build pa", "speed none"));
}

TEST(ReadSpeedBenchSections, ConfirmRunsItsSixPhasesInOrderWithTheVoiceUnloadedBeforeEachRead) {
    RecordedPath recorded;
    const auto lines = runSections({.confirm = true, .runs = 2}, recorded);
    std::vector<std::string> labels;
    // Only the part before the timing is kept, so this list checks phases and order; the full
    // wording is checked once, on the first line below.
    for (const auto& line : lines) labels.push_back(line.substr(0, line.find(": first audio")));
    EXPECT_THAT(labels, ::testing::ElementsAre(
                            "read-speed-test: confirm \"New tab\" with no clip, voice unloaded, run 1",
                            "read-speed-test: confirm \"New tab\" with no clip, voice unloaded, run 2",
                            "read-speed-test: confirm \"New tab\" from its clip, voice unloaded, run 1",
                            "read-speed-test: confirm \"New tab\" from its clip, voice unloaded, run 2",
                            "read-speed-test: confirm \"Chrome\" first time, voice unloaded",
                            "read-speed-test: confirm \"Chrome\" again, voice unloaded, run 1",
                            "read-speed-test: confirm \"Chrome\" again, voice unloaded, run 2",
                            "read-speed-test: confirm tab title, voice unloaded, run 1",
                            "read-speed-test: confirm tab title, warmed at the command, 494 ms switch, run 1",
                            "read-speed-test: confirm tab title, voice unloaded, run 2",
                            "read-speed-test: confirm tab title, warmed at the command, 494 ms switch, run 2"));
    EXPECT_EQ(lines.front(),
              "read-speed-test: confirm \"New tab\" with no clip, voice unloaded, run 1: first audio 100 ms, done in 0.25 s");
    // The first two phases differ in the clip: it is forgotten before each read in the first, then
    // made once for the second, which needs the voice loaded and so unloads it again before
    // reading. The tab title's two ways alternate within each run. The warmed one also unloads
    // first, since warming does nothing to a voice already loaded, and waits 494 ms before it
    // reads.
    EXPECT_THAT(recorded.calls,
                ::testing::ElementsAre("unload", "wait 3000", "forget New tab", "read New tab", "unload", "wait 3000",
                                       "forget New tab", "read New tab", "load", "clips", "unload", "read New tab",
                                       "unload", "read New tab", "unload", "learn Chrome", "unload", "learn Chrome",
                                       "unload", "learn Chrome", "unload", "read Quendra star", "unload", "warm",
                                       "wait 494", "read Quendra star", "unload", "read Quendra star", "unload",
                                       "warm", "wait 494", "read Quendra star"));
}

// An empty call list means the pack is checked before anything else: nothing is loaded or
// unloaded, no clip is forgotten and no speed is set.
TEST(ReadSpeedBenchSections, WithoutThePackSpeedsAndConfirmOnlySaySo) {
    RecordedPath recorded;
    recorded.installed = false;
    EXPECT_THAT(runSections({.speeds = true, .confirm = true}, recorded),
                ::testing::ElementsAre("read-speed-test: speeds: the natural voice isn't downloaded",
                                       "read-speed-test: confirm: the natural voice isn't downloaded"));
    EXPECT_THAT(recorded.calls, ::testing::IsEmpty());
}

// The program in a home of its own, with no voice pack.
foundation::ProcessResult runReadSpeedTest(std::vector<std::string> words) {
    // The home has to live until the program has ended; it is destroyed only after runProcess has
    // produced its result.
    testing::TemporaryHome home;
    words.insert(words.begin(), {QUENDRA_EXECUTABLE, "--read-speed-test"});
    // The variable names a "packs" folder inside the new home that nothing here creates, so a pack
    // installed on the machine running the tests doesn't change the result.
    return foundation::runProcess(
        words, {.standardInput = {},
                .workingDirectory = {},
                .environment = {{"QUENDRA_POCKET_DIR", (home.root() / "packs").string()}}});
}

// The lengths wanted are 0.5 s divided by the factor: 0.5 / 0.85 = 0.588, 0.5 / 1.15 = 0.435 and
// 0.5 / 1.30 = 0.385. This section runs to the end without a voice pack.
TEST(ReadSpeedTestMode, StretchPrintsTheFourSpeedsLengthsOfHalfASecond) {
    const auto result = runReadSpeedTest({"--stretch"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The three groups are the label, the factor and the length. The time of the first sound
    // varies, so only its form is checked.
    const std::regex line(
        "read-speed-test: stretch (\\w+) \\((\\d\\.\\d\\d)\u00d7\\): 0\\.5 s plays in (\\d\\.\\d{3}) s, first sound "
        "after \\d+\\.\\d ms");
    struct Want {
        const char* label;
        const char* factor;
        double seconds;
    };
    const std::vector<Want> wants{{"Slower", "0.85", 0.588}, {"Normal", "1.00", 0.5}, {"Fast", "1.15", 0.435},
                                  {"Fastest", "1.30", 0.385}};
    std::vector<std::string> lines;
    std::istringstream out(result.standardOutput);
    for (std::string text; std::getline(out, text);) lines.push_back(text);
    // This has to stop the test on a mismatch, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(lines.size(), wants.size()) << result.standardOutput;
    for (std::size_t index = 0; index < wants.size(); ++index) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[index], match, line)) << lines[index];
        EXPECT_EQ(match[1].str(), wants[index].label);
        EXPECT_EQ(match[2].str(), wants[index].factor);
        const std::string plays = match[3].str();
        // Starts at -1 so that a number that can't be parsed fails the comparison below instead of
        // passing by chance.
        double seconds = -1;
        std::from_chars(plays.data(), plays.data() + plays.size(), seconds);
        // Fast and Fastest are only 0.05 s apart, as wide as the tolerance, so it is the label and
        // factor checks above that tell neighbouring speeds apart.
        EXPECT_NEAR(seconds, wants[index].seconds, 0.05) << lines[index];
    }
}

// The sections are named in reverse, yet speeds still reports first. A missing pack is a result
// and exits with 0, while a run count of 0 is a usage error and exits with 2.
TEST(ReadSpeedTestMode, WithoutThePackSpeedsAndConfirmSaySoAndNoRunsIsAUsageError) {
    const auto result = runReadSpeedTest({"--confirm", "--speeds"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput,
              "read-speed-test: speeds: the natural voice isn't downloaded\n"
              "read-speed-test: confirm: the natural voice isn't downloaded\n");
    const auto none = runReadSpeedTest({"--speeds", "--runs", "0"});
    EXPECT_EQ(none.exitStatus, 2);
    EXPECT_THAT(none.standardError, ::testing::StartsWith("Usage: quendra --read-speed-test"));
    // Nothing on standard output shows that the count is refused before any section starts;
    // otherwise the line about the missing voice would be there.
    EXPECT_EQ(none.standardOutput, "");
}

}  // namespace
}  // namespace quendra

/*
 * Checks the microphone modes at two levels: the built executable as a child process without a
 * sound server, and the functions called directly on simulated hardware. The child runs compare
 * the exit status and the whole output. The fixture tests add devices, set the default input and
 * advance simulated time, then compare exact lines. The gap parser and the small text helpers need
 * no devices and are called with plain values.
 */
#include "Sources/Quendra/Shell/MicCommands.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include <regex>

namespace quendra {
namespace {

using namespace testing::devices;

// The executable on a machine without a sound server, whatever this one has.
foundation::ProcessResult runQuendraWithoutSoundServer(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    // env reads NAME=value words up to the first word without an equals sign and runs that as the
    // program. The extra assignments therefore go before the executable and its arguments after
    // it.
    std::vector<std::string> command{"env", "PULSE_SERVER=unix:/nonexistent/quendra-test/native"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(QUENDRA_EXECUTABLE);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return foundation::runProcess(command);
}

// The executable on a machine without microphones, with the settings file as a user left it.
TEST(MicCommandsExecutable, ListenMicOnAFreshMachine) {
    struct Case {
        const char* name;
        std::string defaults;  // the settings file; empty for none
        std::string firstLine;
    };
    // The rows cover how bad settings are read. A text stored for the switch is not taken as
    // false, so the default true stays. In the saved order the unknown "banana" is dropped, the
    // repeated builtIn counts once, and the missing kinds follow in their default order.
    const Case cases[] = {
        {"no settings", "", "lid closed: false; order: headphones, usb, display, builtIn; headphones for Power: true"},
        {"the switch stored as a text", R"({"headphonesForPower" : "no"})",
         "lid closed: false; order: headphones, usb, display, builtIn; headphones for Power: true"},
        {"the switch off", R"({"headphonesForPower" : false})",
         "lid closed: false; order: headphones, usb, display, builtIn; headphones for Power: false"},
        {"only builtIn saved", R"({"micOrder" : ["banana", "builtIn", "builtIn"]})",
         "lid closed: false; order: builtIn, headphones, usb, display; headphones for Power: true"},
    };
    for (const auto& c : cases) {
        // The home is set up before the configuration folder is looked up, and a new one for each
        // row keeps a settings file from reaching the next row.
        testing::TemporaryHome home;
        if (!c.defaults.empty()) {
            auto file = foundation::Folders::configuration() / "Quendra" / "defaults.json";
            std::filesystem::create_directories(file.parent_path());
            foundation::writeFileAtomically(file, c.defaults);
        }
        auto result = runQuendraWithoutSoundServer({"--listen-mic"});
        EXPECT_EQ(result.exitStatus, 0) << c.name;
        // Without inputs there are no device lines, just the two fixed choices.
        EXPECT_EQ(result.standardOutput, c.firstLine + "\n" +
                                             "Automatic → dictation: system default; Power: paused\n"
                                             "System default → dictation: system default; Power: paused\n")
            << c.name;
    }
}

TEST(MicCommandsExecutable, MicTestWithoutAMicrophone) {
    testing::TemporaryHome home;
    // A gap of 0 removes the pauses between rounds, but the five recordings of 2 s still take
    // about 10 s of real time.
    auto result = runQuendraWithoutSoundServer({"--mic-test"}, {"MIC_TEST_GAP=0"});
    EXPECT_EQ(result.exitStatus, 0);
    // The start call's time is the machine's; the rest is fixed.
    std::string expected;
    for (int round = 1; round <= 5; ++round)
        expected += "round " + std::to_string(round) +
                    ": start returned in [0-9]\\.[0-9]{3}s, audio after never, 0\\.00s captured; default input "
                    "unknown, mic access NOT allowed, 0 buffers\n";
    // regex_match has to cover the whole output, so a sixth line or a stray message fails the
    // test. The time pattern has one digit before the point and so accepts a start of up to 9.999
    // s.
    EXPECT_TRUE(std::regex_match(result.standardOutput, std::regex(expected))) << result.standardOutput;
}

class ListenMic : public testing::CaptureFixture {};

TEST_F(ListenMic, NamesEveryDeviceAndChoice) {
    // Eight devices go in but seven are expected in the listing: the speakers get no line. The
    // aggregate device has a name much like the headphones', yet must come out as "never
    // automatic".
    for (const auto& device : {airPods, builtIn, external, usb, webcam, aggregate, virtualMic, speakers}) add(device);
    hardware().setDefaultInput("aggregate-uid");
    // The closed lid and the switch turned off both show in the expected routes. Choosing the
    // MacBook's own microphone leads dictation to the AirPods, and Power passes over the AirPods
    // for the External Microphone. A choice such as Blue Yeti is kept for both uses.
    hardware().setLidClosed(true);
    settings->headphonesForPower = false;
    desktop.advance(0);
    EXPECT_EQ(listenMicReport(listenMicInput(hardware(), *settings)),
              "lid closed: true; order: headphones, usb, display, builtIn; headphones for Power: false\n"
              "  AirPods Pro [headphones]\n"
              "  MacBook Pro Microphone [builtIn]\n"
              "  External Microphone [usb]\n"
              "  Blue Yeti [usb]\n"
              "  HD Webcam [display]\n"
              "  AirpodsMic [never automatic] (default)\n"
              "  Loopback Audio [never automatic]\n"
              "Automatic → dictation: AirPods Pro; Power: External Microphone\n"
              "System default → dictation: AirpodsMic; Power: AirpodsMic\n"
              "AirPods Pro → dictation: AirPods Pro; Power: External Microphone\n"
              "MacBook Pro Microphone → dictation: AirPods Pro; Power: External Microphone\n"
              "External Microphone → dictation: External Microphone; Power: External Microphone\n"
              "Blue Yeti → dictation: Blue Yeti; Power: Blue Yeti\n"
              "HD Webcam → dictation: HD Webcam; Power: HD Webcam\n"
              "AirpodsMic → dictation: AirpodsMic; Power: AirpodsMic\n"
              "Loopback Audio → dictation: Loopback Audio; Power: Loopback Audio\n");
}

TEST(MicCommands, GapBetweenRounds) {
    struct Case {
        std::optional<std::string> text;
        uint32_t microseconds;
    };
    // The rows sit on both sides of each limit: -0.5 µs becomes 0 while -1 µs falls back to one
    // second, and 4294.967295 s is the last value that fits in 32 bits. Spaces around the number,
    // a doubled sign and an empty text all count as not a number.
    const Case cases[] = {
        {std::nullopt, 1000000}, {"0", 0},          {"0.25", 250000},     {"+2", 2000000},
        {"1e-3", 1000},          {"-0.0000005", 0}, {"-0.000001", 1000000}, {"4294.967295", 4294967295u},
        {"4294.967296", 1000000}, {"inf", 1000000}, {"nan", 1000000},     {"abc", 1000000},
        {" 2", 1000000},         {"2 ", 1000000},   {"", 1000000},        {"++2", 1000000},
    };
    for (const auto& c : cases) EXPECT_EQ(micTestGapMicroseconds(c.text), c.microseconds) << c.text.value_or("(absent)");
}

class MicTestRounds : public testing::CaptureFixture {
protected:
    std::vector<std::string> run(const std::string& choice) {
        // This is called on the class and not on an object, so what it clears could otherwise
        // carry over from an earlier run and influence the route.
        MicRouter::forgetLastDictationUID();
        Recorder recorder(hardware(), desktop.dispatcher(), store);
        std::vector<std::string> lines;
        // The sleep callback advances simulated time, so five rounds finish without real waiting.
        // With the gap at 0 it is called just for the 2 s of each recording.
        runMicTest({recorder, choice, desktop.dispatcher().clock(), [this](double seconds) { desktop.advance(seconds); },
                    [&](const std::string& line) { lines.push_back(line); }, 0});
        return lines;
    }
};

TEST_F(MicTestRounds, FedMicrophoneAndFailedOpen) {
    coreaudio::MicrophoneFeed feed;
    feed.firstBufferDelay = 0.2;
    add(usb, feed);
    hardware().setDefaultInput("usb-uid");
    desktop.advance(0);
    auto lines = run("usb-uid");
    ASSERT_EQ(lines.size(), 5u);
    // Buffers from 0.2 s every 50 ms until the stop at 2 s: 37 buffers of 800 samples.
    EXPECT_EQ(lines[4], "round 5: start returned in 0.000s, audio after 0.20s, 1.85s captured; default input Blue "
                        "Yeti, mic access allowed, 37 buffers");

    coreaudio::MicrophoneFeed failing;
    failing.openStatus = 2003329396;
    add(usb2, failing);
    desktop.advance(0);
    lines = run("usb2-uid");
    // The default input is still the first device, so the report names Blue Yeti although the
    // second one was asked for. The failed open is reported in the line and does not end the run.
    EXPECT_EQ(lines[0], "round 1: start returned in 0.000s, audio after never, 0.00s captured; default input Blue "
                        "Yeti, mic access allowed, 0 buffers, failed to open (OSStatus 2003329396)");
}

TEST(CommandLineSupport, SmallMappings) {
    EXPECT_EQ(micKindNames({MicKind::builtIn, MicKind::headphones}), (std::vector<std::string>{"builtIn", "headphones"}));
    EXPECT_EQ(routeCandidates({input(usb)}), (std::vector<std::pair<std::string, std::string>>{{"usb-uid", "Blue Yeti"}}));
    // The absent value stays absent here; the caller puts in its own word, as runMicTest does with
    // "never".
    EXPECT_EQ(secondsText(0.204), "0.20s");
    EXPECT_EQ(secondsText(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace quendra

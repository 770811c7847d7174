#pragma once
// For the tests on the sound server of scripts/desktop-test: its test microphone, the sink that
// feeds it and the speakers' sink by name, the server's own tools (pactl, paplay, parec), levels
// of recorded sound, and a second private server a test may stop. Outside that script the
// tests skip.
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace soundtesting {

inline std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}
inline std::string testMicrophone() { return environment("QUENDRA_TEST_MICROPHONE"); }
inline std::string microphoneFeed() { return environment("QUENDRA_TEST_MICROPHONE_FEED"); }
inline std::string speakers() { return environment("QUENDRA_TEST_SPEAKERS"); }

#define SKIP_WITHOUT_SOUND_SERVER()                                                              \
    do {                                                                                         \
        if (soundtesting::testMicrophone().empty())                                              \
            GTEST_SKIP() << "needs the sound server of scripts/desktop-test";                    \
    } while (0)

inline foundation::ProcessResult pactl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/pactl");
    return foundation::runProcess(arguments);
}

// Loads a module and gives its index (the test fails without one).
inline std::string loadModule(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"load-module"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto result = pactl(command);
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    std::string index = result.standardOutput;
    while (!index.empty() && (index.back() == '\n' || index.back() == ' ')) index.pop_back();
    return index;
}

// A microphone of its own for one test (a null source: it hears silence), unloaded at the end.
class PluggedMicrophone {
public:
    explicit PluggedMicrophone(const std::string& name)
        : name_(name + "_" + std::to_string(::getpid())),
          module_(loadModule({"module-null-source", "source_name=" + name_, "channels=1", "channel_map=mono",
                              "description=Plugged-" + name})) {}
    ~PluggedMicrophone() { unplug(); }
    void unplug() {
        if (!module_.empty()) pactl({"unload-module", module_});
        module_.clear();
    }
    const std::string& name() const { return name_; }

private:
    std::string name_, module_;
};

// The command that plays a WAV file into a sink at a low latency: the server then holds 50 ms of
// it, so what plays is heard as it is written and paplay, which drains before it ends, returns
// when the file has played. At paplay's default latency the server takes two seconds ahead, and
// its drain has been seen to return two seconds after the file's end.
inline std::vector<std::string> playCommand(const std::string& sink, const std::filesystem::path& file) {
    return {"/usr/bin/paplay", "--latency-msec=50", "-d", sink, file.string()};
}

// Plays a WAV file into a sink and returns when it has played.
inline void playInto(const std::string& sink, const std::filesystem::path& file) {
    auto result = foundation::runProcess(playCommand(sink, file));
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}

// A 440 Hz tone at amplitude 0.5, mono.
inline void writeTone(const std::filesystem::path& file, double seconds, double sampleRate = 16000) {
    audiofixtures::writeToneWAV(file, sampleRate, {440.0}, seconds);
}
constexpr double toneRMS = 0.5 / M_SQRT2;

inline double rms(const float* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / double(count)) : 0;
}

struct LoudPart {
    size_t first = 0, length = 0;  // the samples from the first to the last above the threshold
    double rms = 0;                // of that part
};
inline LoudPart loudPart(const std::vector<float>& samples, float threshold = 0.05f) {
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) {
            first = std::min(first, i);
            last = i;
        }
    if (first == samples.size()) return {};
    return {first, last - first + 1, rms(samples.data() + first, last - first + 1)};
}

// What the monitor of `sink` hears, 16 kHz mono, recorded by parec from the moment it records
// (its first bytes) while `during` runs, and `tailSeconds` of sound after: counted in what parec
// recorded, not in time passed, so on a loaded machine the tail still holds what was played last
// (it gives up after 30 s).
template <typename During>
std::vector<float> recordMonitor(const std::string& sink, double tailSeconds, During during) {
    foundation::ChildProcess parec({"/usr/bin/parec", "-d", sink + ".monitor", "--raw", "--format=float32le",
                                    "--rate=16000", "--channels=1", "--latency-msec=20"});
    std::string bytes;
    for (int i = 0; i < 1000 && bytes.empty(); ++i) {
        bytes += parec.readAvailable();
        if (bytes.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(bytes.empty()) << "parec recorded nothing";
    during();
    bytes += parec.readAvailable();
    const std::size_t enough = bytes.size() + static_cast<std::size_t>(std::ceil(tailSeconds * 16000)) * sizeof(float);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes.size() < enough && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bytes += parec.readAvailable();
    }
    EXPECT_GE(bytes.size(), enough) << "parec recorded less than the tail";
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// A main loop's run-until looks at its condition when the loop wakes: this wakes it often, for
// conditions that other threads make true.
class LoopWaker {
public:
    explicit LoopWaker(foundation::MainLoop& loop) : timer_(loop.scheduleRepeating(0.01, [] {})) {}
    ~LoopWaker() { timer_.invalidate(); }

private:
    foundation::TimerHandle timer_;
};

// A second private server with one microphone ("private_mic"), for a test that stops or
// freezes it.
// While it exists PULSE_SERVER names it; the variable is given back afterwards.
class PrivateSoundServer {
public:
    PrivateSoundServer() {
        auto dir = folder_.path();
        std::filesystem::create_directories(dir / "runtime");
        std::filesystem::create_directories(dir / "home");
        socket_ = (dir / "native").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");  // the bus name is the other server's
            ::setenv("HOME", (dir / "home").c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (dir / "runtime").c_str(), 1);
            const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket_;
            ::execl("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--log-target=stderr", "--log-level=error", "-L", protocol.c_str(), "-L",
                    "module-null-source source_name=private_mic", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (const char* before = std::getenv("PULSE_SERVER")) before_ = before;
        ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    }
    ~PrivateSoundServer() {
        stop();
        if (before_) ::setenv("PULSE_SERVER", before_->c_str(), 1);
        else ::unsetenv("PULSE_SERVER");
    }
    // Freezes the server (it answers nothing, its sources record nothing) until `resume`.
    void pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    audiofixtures::TemporaryFolder folder_;
    std::string socket_;
    std::optional<std::string> before_;
    pid_t pid_ = -1;
};

}  // namespace soundtesting

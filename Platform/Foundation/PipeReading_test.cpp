#include "Platform/Foundation/PipeReading.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

namespace foundation {
namespace {

using namespace std::chrono_literals;

// A writer on the other end of a pipe, running `write` with the write end and closing it after.
struct PipeWriter {
    explicit PipeWriter(std::function<void(int)> write) {
        if (pipe(ends) != 0) ends[0] = ends[1] = -1;
        thread = std::thread([this, write = std::move(write)] {
            write(ends[1]);
            close(ends[1]);
        });
    }
    ~PipeWriter() {
        close(ends[0]);  // a writer still writing gets EPIPE and ends
        thread.join();
    }
    int ends[2];
    std::thread thread;
};

// False once the reader has gone.
bool writeText(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = write(fd, text.data(), text.size());
        if (wrote <= 0) return false;
        text.remove_prefix(size_t(wrote));
    }
    return true;
}

// What comes to its end within the bounds is read whole, across several writes; a writer that
// stalls, one that trickles past the whole read's bound and one that sends too much are refused.
TEST(PipeReading, ReadsToTheEndWithinTheBoundsAndRefusesStallsTricklesAndExcess) {
    std::signal(SIGPIPE, SIG_IGN);
    const PipeReadBounds bounds{100000, 200ms, 600ms};
    struct Case {
        const char* what;
        std::function<void(int)> write;
        std::optional<std::string> expected;
    };
    const std::string big(70000, 'b');
    for (const Case& c : std::vector<Case>{
             {"nothing", [](int) {}, std::string()},
             {"two writes apart", [&](int fd) { writeText(fd, big); std::this_thread::sleep_for(50ms); writeText(fd, "end"); },
              big + "end"},
             {"a stall past the idle bound", [](int fd) { writeText(fd, "a"); std::this_thread::sleep_for(400ms); },
              std::nullopt},
             {"a trickle past the whole bound",
              [](int fd) {
                  for (int byte = 0; byte < 12 && writeText(fd, "t"); ++byte) std::this_thread::sleep_for(100ms);
              },
              std::nullopt},
             {"more than the maximum", [&](int fd) { writeText(fd, big); writeText(fd, big); }, std::nullopt}}) {
        PipeWriter writer(c.write);
        ASSERT_GE(writer.ends[0], 0);
        EXPECT_EQ(readPipeToEnd(writer.ends[0], bounds), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace foundation

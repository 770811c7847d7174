#include "Sources/Quendra/Shell/SpeechModelDownloadLine.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"

#include <gmock/gmock.h>

#include <thread>

#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra::testing {
namespace {

using velomir::DownloadPhase;
using velomir::DownloadProgress;

class SpeechModelDownloadLineTest : public CaptureFixture {
protected:
    SpeechModelDownloadLineTest()
        : line(desktop.dispatcher().mainLoop(), desktop.dispatcher().clock(), [this] { ++updates; }) {}
    void report(const DownloadProgress& progress) {
        std::thread([&] { line.observer()("speech model (Parakeet v3)", progress); }).join();  // a download's thread
    }
    SpeechModelDownloadLine line;
    int updates = 0;
};

// The bytes of the download in the hub's count (GB as 10^9), their rate once a second of them was
// seen, then the set made of them; the menu told at each new phase and at most once a second
// between (reports while an update waits are read by it).
TEST_F(SpeechModelDownloadLineTest, TheLineFollowsTheBytesAndTheMenuIsToldNowAndThen) {
    EXPECT_EQ(line.line(), std::nullopt);
    report({0, DownloadPhase::listing()});
    EXPECT_EQ(line.line(), std::nullopt);
    desktop.advance(0);
    EXPECT_EQ(updates, 1);
    const std::int64_t total = 2509472232;
    report({0.1, DownloadPhase::downloading(0, 3), 268435456, total});
    EXPECT_EQ(line.line(), "Downloading the speech model (268 MB of 2.5 GB)\u2026");
    desktop.advance(0);
    EXPECT_EQ(updates, 2);  // a new phase
    for (int k = 1; k <= 5; ++k) report({0.2, DownloadPhase::downloading(0, 3), 268435456 + k * 1048576, total});
    desktop.advance(0);
    EXPECT_EQ(updates, 2);
    desktop.advance(1.1);
    report({0.3, DownloadPhase::downloading(1, 3), 1073741824, total});
    desktop.advance(0);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(line.line(), "Downloading the speech model (1.1 GB of 2.5 GB, 732 MB/s)\u2026");
    EXPECT_EQ(line.download(), ModelDownload::bytes(1073741824, total, (1073741824.0 - 268435456) / 1.1));
    // Ten megabytes a second from then on: the rate is that of the last seconds only.
    for (int second = 1; second <= 6; ++second) {
        desktop.advance(1);
        report({0.35, DownloadPhase::downloading(1, 3), 1073741824 + second * 10'000'000, total});
    }
    EXPECT_EQ(line.line(), "Downloading the speech model (1.1 GB of 2.5 GB, 10 MB/s)\u2026");
    report({0.46, DownloadPhase::compiling("Encoder.mlmodelc")});
    EXPECT_EQ(line.line(), "Setting up the speech model from the download\u2026");
    EXPECT_EQ(line.download(), ModelDownload::at(ModelDownload::Stage::making));
    report({0.6, DownloadPhase::compiling("Decoder.mlmodelc")});  // the loads after the making
    EXPECT_EQ(line.line(), "Loading the speech model\u2026");
}

TEST_F(SpeechModelDownloadLineTest, AReportAfterTheLineIsGoneIsDropped) {
    auto observer = line.observer();
    auto* shortLived = new SpeechModelDownloadLine(desktop.dispatcher().mainLoop(), desktop.dispatcher().clock(),
                                                   [this] { ++updates; });
    auto late = shortLived->observer();
    delete shortLived;
    late("speech model (Parakeet v3)", {0.1, DownloadPhase::downloading(0, 1), 1, 2});
    desktop.advance(0);
    EXPECT_EQ(updates, 0);
}

}  // namespace
}  // namespace quendra::testing

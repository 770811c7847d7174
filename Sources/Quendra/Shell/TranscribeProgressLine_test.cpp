#include "Sources/Quendra/Shell/TranscribeProgressLine.hpp"

#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quendra {
namespace {

using FileTranscription::Stage;
using velomir::DownloadPhase;
using velomir::DownloadProgress;

constexpr int64_t MB = 1000 * 1000;  // as the hub counts
const std::string kModel = "speech model (Parakeet Ultra)";

struct DrawnLine {
    foundation::ManualClock clock;
    std::vector<std::string> drawn;
    TranscribeProgressLine line{[this](std::string_view bytes) { drawn.emplace_back(bytes); }, 0, clock};
};

DownloadProgress downloading(int64_t completed, int64_t total, int files = 0, int totalFiles = 3) {
    return {0.1, DownloadPhase::downloading(files, totalFiles), completed, total};
}

TEST(TranscribeProgressLine, ShowsTheDownloadWithItsRateThenTheRecognitionWithItsSpeed) {
    DrawnLine fixture;
    auto& line = fixture.line;
    line.stage(Stage::reading, 0.4);
    EXPECT_EQ(line.text(), "Reading the audio\u2026 40%");
    line.audioRead(600);
    line.stage(Stage::preparing, 0);
    EXPECT_EQ(line.text(), "Preparing the speech model\u2026");
    line.download(kModel, {0, DownloadPhase::listing()});
    EXPECT_EQ(line.text(), "Downloading the speech model (Parakeet Ultra)\u2026");
    // 100 MB were on disk already: the rate counts only what arrives after the first report.
    line.download(kModel, downloading(100 * MB, 400 * MB));
    fixture.clock.advance(0.2);
    line.download(kModel, downloading(150 * MB, 400 * MB));
    EXPECT_EQ(line.text(), "Downloading the speech model (Parakeet Ultra): 150 MB of 400 MB");
    fixture.clock.advance(1.8);
    line.download(kModel, downloading(300 * MB, 400 * MB, 2));
    EXPECT_EQ(line.text(), "Downloading the speech model (Parakeet Ultra): 300 MB of 400 MB, 100 MB/s");
    line.download(kModel, {0.5, DownloadPhase::compiling("Encoder")});
    EXPECT_EQ(line.text(), "Preparing the speech model\u2026");
    line.download(kModel, {0.5, DownloadPhase::downloading(0, 0)});  // the next set: all on disk
    EXPECT_EQ(line.text(), "Preparing the speech model\u2026");

    line.stage(Stage::transcribing, 0);
    EXPECT_EQ(line.text(), "Transcribing\u2026 0%");
    fixture.clock.advance(10);
    line.stage(Stage::transcribing, 0.5);
    EXPECT_EQ(line.text(), "Transcribing\u2026 50% (30x real time)");
    line.stage(Stage::speakers, 0.25);
    EXPECT_EQ(line.text(), "Telling speakers apart\u2026 25%");
}

// The bytes in the hub's count (GB as 10^9), the figures the tray and the setup window show for
// the same download: the 2.5 GB checkpoint never reads 2.3 GB here.
TEST(TranscribeProgressLine, ShowsTheDownloadsBytesAndRateInTheUnitOfTheTray) {
    struct Case {
        int64_t startBytes, completedBytes, totalBytes;
        double seconds;         // between the first report and the last
        const char* figures;    // after "Downloading the …: "
        std::optional<double> rate;  // bytes per second the tray would show
    };
    const Case cases[] = {
        {0, 1'400'000'000, 2'500'000'000, 112, "1.4 GB of 2.5 GB, 12.5 MB/s", 12'500'000},
        {68'000'000, 268'000'000, 2'500'000'000, 2, "268 MB of 2.5 GB, 100 MB/s", 100'000'000},
        {0, 999'600'000, 2'331'000'000, 0.1, "1 GB of 2.3 GB", std::nullopt},  // no rate yet
        {0, 512, 40'000, 1, "512 bytes of 40 KB, 512 bytes/s", 512},
        {1'000'000, 99'960'000, 2'097'152'000, 1, "100 MB of 2.1 GB, 99 MB/s", 98'960'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        DrawnLine fixture;
        fixture.line.stage(Stage::preparing, 0);
        fixture.line.download(kModel, downloading(c.startBytes, c.totalBytes));
        fixture.clock.advance(c.seconds);
        fixture.line.download(kModel, downloading(c.completedBytes, c.totalBytes));
        EXPECT_EQ(fixture.line.text(), "Downloading the speech model (Parakeet Ultra): " + std::string(c.figures));
        EXPECT_EQ(modelDownloadText(ModelDownload::bytes(c.completedBytes, c.totalBytes, c.rate)),
                  "Downloading the speech model (" + std::string(c.figures) + ")\u2026");
    }
}

TEST(TranscribeProgressLine, DownloadsWithoutSizesCountFilesAndASecondSourceRestartsTheRate) {
    DrawnLine fixture;
    auto& line = fixture.line;
    line.stage(Stage::preparing, 0);
    line.download(kModel, downloading(0, 0, 1, 12));
    EXPECT_EQ(line.text(), "Downloading the speech model (Parakeet Ultra): 1 of 12 files");

    line.download(kModel, downloading(200 * MB, 400 * MB));
    fixture.clock.advance(2);
    line.download(kModel, downloading(300 * MB, 400 * MB));
    // The fallback source starts again from what is on disk: its own rate, from its own start.
    line.download(kModel, {0, DownloadPhase::listing()});
    line.download(kModel, downloading(10 * MB, 400 * MB));
    fixture.clock.advance(1);
    line.download(kModel, downloading(30 * MB, 400 * MB));
    EXPECT_EQ(line.text(), "Downloading the speech model (Parakeet Ultra): 30 MB of 400 MB, 20 MB/s");
}

TEST(TranscribeProgressLine, RedrawsInPlaceAtMostTenTimesASecondAndErasesItselfAtTheEnd) {
    DrawnLine fixture;
    auto& line = fixture.line;
    line.stage(Stage::transcribing, 0.1);
    line.stage(Stage::transcribing, 0.2);  // too soon: not drawn
    fixture.clock.advance(0.1);
    line.stage(Stage::transcribing, 0.3);
    line.stage(Stage::done, 1);  // nothing to show: the line is erased at once
    line.finish();               // and not again
    line.stage(Stage::transcribing, 0.9);  // after the end: nothing
    line.finish();
    EXPECT_EQ(fixture.drawn, (std::vector<std::string>{"\rTranscribing\u2026 10%\033[K", "\rTranscribing\u2026 30%\033[K",
                                                        "\r\033[K"}));
}

TEST(TranscribeProgressLine, ALongLineIsCutToTheTerminalWidthWithoutSplittingACharacter) {
    foundation::ManualClock clock;
    std::vector<std::string> drawn;
    TranscribeProgressLine line([&](std::string_view bytes) { drawn.emplace_back(bytes); }, 18, clock);
    line.stage(Stage::speakers, 0.5);  // "Telling speakers apart… 50%"
    line.stage(Stage::preparing, 0);   // "Preparing the speech model…"
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], "\rTelling speakers \033[K");
    EXPECT_EQ(drawn[1], "\rPreparing the spe\033[K");

    TranscribeProgressLine narrow([&](std::string_view bytes) { drawn.emplace_back(bytes); }, 24, clock);
    narrow.stage(Stage::speakers, 0.5);
    EXPECT_EQ(drawn.back(), "\rTelling speakers apart\u2026\033[K");  // the ellipsis is one column
}

}  // namespace
}  // namespace quendra

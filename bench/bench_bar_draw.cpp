// The cost of drawing one frame of the recording bar while it records with live text and its
// word count corner, as it does 30 times a second.
#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

void BM_DrawRecordingBarWithLiveText(benchmark::State& state) {
    // Qt needs its application object before fonts and text can be used, so this comes before the
    // view.
    quendra::testing::offscreenQtApplication();
    // The loop never moves this clock on, so every frame is drawn at the same clock time.
    foundation::ManualClock clock;
    quendra::OverlayView view{clock};
    view.size = {420, 104};
    view.appName = "Text Editor";
    view.showsGrip = true;
    view.micReady = true;
    view.liveRuns = {{quendra::PowerWords::PreviewRun::Kind::text, "so I was thinking we could move the meeting"},
                     {quendra::PowerWords::PreviewRun::Kind::mark, ","},
                     {quendra::PowerWords::PreviewRun::Kind::text, " maybe to Friday afternoon after lunch"}};
    view.setCountLabel(quendra::YourSpeed::LiveCorner{"14 words", quendra::YourSpeed::LiveCorner::Speed::number(138),
                                                      quendra::SpeedUnit::words});
    // Levels repeat from 0 to 6/7, so bar 9 gets 2/7; without the cast the integer division would
    // make them all 0.
    for (size_t i = 0; i < view.bars.size(); ++i) view.bars[i] = float(i % 7) / 7;
    QImage image(420, 104, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clearing is part of the timed frame; without it, translucent pixels would build up over
        // the previous one.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.draw(&painter);
        benchmark::DoNotOptimize(view.barsEnd);
    }
}
// At 30 frames a second, one frame has about 33,300 µs to spend.
BENCHMARK(BM_DrawRecordingBarWithLiveText)->Unit(benchmark::kMicrosecond);

}  // namespace

/*
 * Feeds a series of live texts to an off-screen bar and collects the word count its corner shows
 * after each, noting every fall. Each text is shown, then drawn, then read, because the corner's
 * rectangle comes from drawing.
 */
#include "Sources/Quendra/Bar/WordCountBar.hpp"

#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"
#include "Sources/Quendra/Bar/SelfTestBar.hpp"
#include "Sources/Quendra/Sounds/WordCountSelfTest.hpp"

namespace quendra::WordCount {

BarRun renderBarForTest(const std::vector<std::string>& texts) {
    SelfTestBar selfTestBar;
    Overlay& bar = selfTestBar.bar();
    bar.showsWordCount = [] { return true; };
    bar.showRecording(std::string("Quendra"), "Right Alt", true, std::nullopt, std::nullopt, [] { return 0.0f; });
    BarRun run;
    for (const auto& text : texts) {
        bar.showLiveText(text, std::optional<PowerWords::Options>(PowerWords::Options{}));
        selfTestBar.render();
        const OverlayView& view = bar.view();
        std::optional<std::string> corner;
        // A label without a rectangle was not drawn, so it does not count as shown.
        if (view.countLabel() && view.countRect) corner = view.countLabel()->text();
        const int64_t count = leadingNumber(corner);
        // A count of 12 followed by 9 is noted as "12→9"; the first text has nothing before it to
        // compare with.
        if (!run.counts.empty() && count < run.counts.back())
            run.drops.push_back(std::to_string(run.counts.back()) + "→" + std::to_string(count));
        run.counts.push_back(count);
    }
    bar.hide();
    return run;
}

}  // namespace quendra::WordCount

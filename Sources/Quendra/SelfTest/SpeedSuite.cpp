#include "Sources/Quendra/SelfTest/SpeedSuite.hpp"

#include "Sources/Quendra/Capture/MicQualityMeter.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Menu/StatusMenuSpeed.hpp"
#include "Sources/Quendra/Speed/SpeakingClock.hpp"
#include "Sources/Quendra/Speed/SpeedSelfTest.hpp"

namespace quendra::SelfTest {

bool speedSuite() {
    SpeedCheckHooks hooks;
    hooks.measure = [](std::span<const float> samples, int sampleRate) {
        return SpeakingClock::measure<MicQualityMeter>(samples, sampleRate);
    };
    hooks.menuLines = [](std::optional<std::string> title,
                         std::optional<std::string> subtitle) -> std::optional<std::vector<std::string>> {
        if (StatusMenu::samples().empty()) return std::nullopt;
        StatusMenu::State state = StatusMenu::samples().front().state;
        state.speedTitle = std::move(title);
        state.speedSubtitle = std::move(subtitle);
        return StatusMenu::textLines(state);
    };
    return speedChecks(hooks);
}

}  // namespace quendra::SelfTest

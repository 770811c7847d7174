// The one place that lists what the self-test mode runs. A feature adds its suite or its group
// of inline cases with one line, at its place in the order of the run.
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Bar/LivePreviewLanguageFilterSelfTest.hpp"
#include "Sources/Quendra/Capture/CaptureSelfTest.hpp"
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"
#include "Sources/Quendra/LogCheck/LogCheckSelfTest.hpp"
#include "Sources/Quendra/SelfTest/Suites.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophonePageSelfTest.hpp"

namespace quendra::SelfTest {

const std::vector<InlineGroup>& inlineGroups() {
    static const std::vector<InlineGroup> groups = {
        rulePassChecks,
        modelPassDecisionChecks,
        modelOutputRepairChecks,
        micLevelChecks,
        micRouteChecks,
        micQualityChecks,
        microphonePageChecks,
        clipboardLoanChecks,
        enhancedAccessibilityChecks,
        LiveWakePreview::liveSendReplayTest,
    };
    return groups;
}

// The order of the run: the inline cases, the formatter time limit, paragraph chunks, the fact
// guard, correction windows, spoken formatting, then the feature suites of the main thread (the
// command word, the live end-phrase replays, the live preview of spoken formatting, browser focus,
// keeping a cancelled dictation, the live-preview language filter, the log checker, the bar's
// placement).
const std::vector<Suite>& selfTestSuites() {
    static const std::vector<Suite> suites = {
        runAll,
        formatterTimeLimitChecks,
        paragraphChecks,
        factGuardChecks,
        correctionWindowChecks,
        PowerWords::selfTest,
        CommandWord::selfTest,
        LiveWakePreview::replaySelfTest,
        PowerWords::livePreviewSelfTest,
        DictionaryAutoAdd::selfTest,
        BrowserFocus::selfTest,
        CancelKeeper::selfTest,
        LivePreviewLanguageFilter::selfTest,
        // the log checker: after the reading-aloud suite, before the speed checks
        LogCheck::selfTest,
        runBarPositionSelfTest,
    };
    return suites;
}

}  // namespace quendra::SelfTest

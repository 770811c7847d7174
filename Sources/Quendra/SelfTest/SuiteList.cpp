// The one place that lists what the self-test mode runs. A feature adds its suite or its group
// of inline cases with one line, at its place in the order of the run.
#include "Sources/Quendra/Capture/CaptureSelfTest.hpp"
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"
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
    };
    return groups;
}

// The order of the run: the inline cases, the formatter time limit, paragraph chunks, the fact
// guard, correction windows, spoken formatting, then the feature suites of the main thread (the
// command word, the live preview of spoken formatting, browser focus).
const std::vector<Suite>& selfTestSuites() {
    static const std::vector<Suite> suites = {
        runAll,
        formatterTimeLimitChecks,
        paragraphChecks,
        factGuardChecks,
        correctionWindowChecks,
        PowerWords::selfTest,
        CommandWord::selfTest,
        PowerWords::livePreviewSelfTest,
        DictionaryAutoAdd::selfTest,
        BrowserFocus::selfTest,
    };
    return suites;
}

}  // namespace quendra::SelfTest

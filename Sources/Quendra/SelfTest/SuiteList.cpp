// The one place that lists what the self-test mode runs. A feature adds its suite or its group
// of inline cases with one line, at its place in the order of the run.
#include "Sources/Quendra/Bar/BarClickChecks.hpp"
#include "Sources/Quendra/Bar/BarPlacement.hpp"
#include "Sources/Quendra/Bar/LivePreviewLanguageFilterSelfTest.hpp"
#include "Sources/Quendra/Bar/NoticeBarLayoutSelfTest.hpp"
#include "Sources/Quendra/Bar/WordCountSuite.hpp"
#include "Sources/Quendra/Basics/DockPolicy.hpp"
#include "Sources/Quendra/Capture/CaptureSelfTest.hpp"
#include "Sources/Quendra/Dictation/CancelKeeper.hpp"
#include "Sources/Quendra/Dictation/CommandWordSelfTest.hpp"
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/History/HistorySelfTest.hpp"
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"
#include "Sources/Quendra/Insertion/InsertionSelfTest.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTest.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuideSelfTest.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadSelfTest.hpp"
#include "Sources/Quendra/ReadAloud/ReadAloudSelfTest.hpp"
#include "Sources/Quendra/SelfTest/PlatformWordChecks.hpp"
#include "Sources/Quendra/SelfTest/SettingsIndexOfDefaults.hpp"
#include "Sources/Quendra/SelfTest/SpeedSuite.hpp"
#include "Sources/Quendra/SelfTest/Suites.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophonePageSelfTest.hpp"
#include "Sources/Quendra/Updates/RollbackSelfTest.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetSelfTest.hpp"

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
        DockPolicy::selfTest,
        ReadAloud::callModeSelfTest,
        ReadAloud::warmSelfTest,
        platformWordChecks,
    };
    return groups;
}

// The order of the run, one place per suite, each named with its owner (a folder, or the feature
// that will bring it). A suite that does not exist yet keeps its place as a comment and joins
// there; every suite runs once, awaited ones as blocking calls one after another.
const std::vector<Suite>& selfTestSuites() {
    static const std::vector<Suite> suites = {
        runAll,                               // 1. the application-wide inline cases (SelfTest)
        formatterTimeLimitChecks,             // 2. the formatter's time limit (Finishing)
        paragraphChecks,                      // 3. paragraph-at-a-time formatting in chunks (Finishing)
        factGuardChecks,                      // 4. facts that must survive a rewrite (Finishing)
        correctionWindowChecks,               // 5. what the correction model is given (Finishing)
        PowerWords::selfTest,                 // 6. spoken formatting words (Dictation)
        CommandWord::selfTest,                // 7. the command word (Dictation)
        LiveWakePreview::replaySelfTest,      // 8. the live end-phrase replays (Dictation)
        PowerWords::livePreviewSelfTest,      // 9. the live preview of spoken formatting (Dictation)
                                              // 10. nothing reads another application's files
                                              //     (OwnerFixes): no checks of its own, kept empty
        [] { return DictionaryAutoAdd::selfTest(barClickChecks, settingsIndexLines); },  // 11. automatic dictionary additions (Learner)
        BrowserFocus::selfTest,               // 12. browser focus (Insertion)
        NoticeBar::layoutSelfTest,            // 13. the notice bar's layout (Bar)
        ShortcutSheet::selfTest,              // 14. the shortcut sheet (VoiceCommands)
        PermissionGuideChecks::selfTest,      // 15. the permission guide (PermissionGuide)
        CancelKeeper::selfTest,               // 16. keeping a cancelled dictation (Dictation)
        WordCount::selfTest,                  // 17. the word count (Bar)
        LivePreviewLanguageFilter::selfTest,  // 18. the live preview's language filter (Bar)
        PocketRead::selfTest,                 // 19. reading aloud with the natural voice (ReadAloud)
        GetHelp::logCheckSuite,               // 20. the log checker and Get Help (LogCheck, Help)
        speedSuite,                           // 21. the speed checks (Speed)
        rollbackChecks,                       // 22. the rollback checks (Updates)
        runBarPositionSelfTest,               // 23. the bar's placement (Bar)
        historyChecks,                        // 24. the history checks (History)
    };
    return suites;
}

}  // namespace quendra::SelfTest

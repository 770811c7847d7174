/*
 * Runs the learner's field watch on an in-memory desktop and checks the text it returns and the
 * suggestions left in the settings. The fixture opens Notes with the pasted text in its field, and
 * learn() schedules an edit before it starts the watch. A separate test checks only how suggestion
 * lines are formed.
 */
#include "Sources/Quendra/Shell/LearnTest.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Learner/Watcher.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

constexpr int32_t notesPid = 501;

// The learner on the in-memory desktop, with Notes in front holding one field.
class LearnTest : public testing::SettingsFixture {
protected:
    // The base set-up comes first because the settings used below come from it. The word test
    // given to the watcher knows every word but "kwen" and "dra".
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
        settings->learnFromCorrections = true;
        board = std::make_unique<BarWordNoticeBoard>(desktop.dispatcher().mainLoop(), desktop.dispatcher().clock(),
                                                     *settings, files);
        watcher = std::make_unique<Learner::Watcher>(Learner::Watcher::Services{
            desktop.accessibility(), desktop.dispatcher(), *settings, *board, enhanced, busy,
            Learner::specialWordTest([](const std::string& word) { return word != "kwen" && word != "dra"; }),
            files.folder()});
        desktop::TextField field;
        field.role = "AXTextArea";
        field.value = pasted;
        fieldId = desktop.launchApp(notesPid, "org.example.Notes", "Notes", field).field;
    }
    // The user types `typed` over the paste two seconds into the watch.
    std::string learn(const std::string& typed) {
        // Scheduled before the watch begins: 2 s lies within the 8 s watched, so the field still
        // holds the paste at the start and changes while the loop runs.
        const auto typing = desktop.dispatcher().mainLoop().postAfter(2, [this, typed] { desktop.field(fieldId).value = typed; });
        return learnFromField(*watcher, *settings, desktop.dispatcher().mainLoop(), pasted, "Notes", notesPid, 8);
    }

    const std::string pasted = "I use kwen dra daily.";
    // The order of these members matters: enhanced is built from desktop, and the watcher comes
    // after everything it refers to, so it is destroyed first.
    desktop::MemoryDesktop desktop;
    EnhancedAccessibility enhanced{desktop.accessibility(), desktop.workspace()};
    std::atomic<bool> busy{false};
    std::unique_ptr<BarWordNoticeBoard> board;
    std::unique_ptr<Learner::Watcher> watcher;
    uint64_t fieldId = 0;
};

TEST_F(LearnTest, ACorrectionIsPrintedAndTheSuggestionsAreAsBefore) {
    DictionarySuggestion earlier;
    earlier.heard = "cube cuttle";
    earlier.term = "kubectl";
    earlier.count = 1;
    settings->suggestions = std::vector<DictionarySuggestion>{earlier};
    EXPECT_EQ(learn("I use Quendra daily."), "kwen dra \u2192 Quendra") << logText();
    EXPECT_EQ(settings->suggestions.get(), std::vector<DictionarySuggestion>{earlier});
}

TEST_F(LearnTest, AFieldLeftAsPastedGivesNoSuggestions) {
    // The scheduled edit writes the same text again, so there is no difference to learn from.
    EXPECT_EQ(learn(pasted), "no suggestions");
    EXPECT_TRUE(settings->suggestions.get().empty());
}

TEST(LearnTestLines, EachSuggestionIsHeardArrowTerm) {
    DictionarySuggestion first, second;
    first.heard = "kwen dra";
    first.term = "Quendra";
    second.heard = "vello meer";
    second.term = "Velomir";
    EXPECT_EQ(suggestionLines({first, second}), (std::vector<std::string>{"kwen dra \u2192 Quendra", "vello meer \u2192 Velomir"}));
}

}  // namespace
}  // namespace quendra

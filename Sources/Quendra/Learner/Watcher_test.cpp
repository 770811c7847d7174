/*
 * Drives the watcher on an in-memory desktop whose time moves only through advance(), so looks,
 * polls and final checks fall at exact moments. A typical test puts the pasted text into a Notes
 * field, starts the watch, lets the first look happen at 1 s, edits the field and then reads the
 * log, the settings lists or the data files. The edit must come after that look, which takes the
 * text it finds as the one to compare with; edited earlier, the field would no longer hold the
 * pasted text.
 */
#include "Sources/Quendra/Learner/Watcher.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Enchant/EnchantSpellChecker.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Learning/ContextLog.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

#include <gmock/gmock.h>
#include <set>
#include <sys/stat.h>

namespace quendra::Learner {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int32_t notesPid = 501;

class WatcherTest : public testing::SettingsFixture {
protected:
    // Order matters: the watcher's services refer to the settings and the board, so both must
    // exist before it is made.
    void SetUp() override {
        SettingsFixture::SetUp();
        make();
        board = std::make_unique<BarWordNoticeBoard>(desktop.dispatcher().mainLoop(), desktop.dispatcher().clock(),
                                                     *settings, files);
        board->hooks.isBusy = [] { return false; };
        watchWith([](const std::string& word) { return knownWords.contains(word); });
    }
    void watchWith(KnownWord known) {
        // A test may call this again to change the known words. Tasks still pending from the
        // replaced watcher then do nothing.
        watcher = std::make_unique<Watcher>(Watcher::Services{desktop.accessibility(), desktop.dispatcher(), *settings,
                                                              *board, enhanced, busy, specialWordTest(std::move(known)),
                                                              files.folder()});
    }

    // Notes with one field holding `text`, as right after a paste.
    desktop::TextField& notesWith(const std::string& text, std::string role = "AXTextArea") {
        desktop::TextField field;
        field.role = std::move(role);
        field.value = text;
        auto app = desktop.launchApp(notesPid, "org.example.Notes", "Notes", field);
        // Refers to the desktop's own field, so a test that assigns to it later edits what the
        // watcher reads.
        return desktop.field(app.field);
    }
    void paste(desktop::TextField& field, const std::string& text) {
        // The paste replaces the whole field, so the text at the first look equals the inserted
        // text unless the test edits it before.
        field.value = text;
        watcher->startWatching(text, "Notes", notesPid);
    }
    std::string dataFile(const char* name) {
        std::error_code error;
        auto path = files.folder() / name;
        // A file not written yet reads as empty, so tests can search it without asking first.
        return std::filesystem::exists(path, error) ? foundation::readFileText(path) : std::string();
    }
    size_t logCount(const std::string& line) {
        const std::string log = logText();
        size_t count = 0;
        // The log grows through the whole test, so tests compare counts when a line may already be
        // there from an earlier step.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }

    // Names such as Quendra, Python and JSON are left out, which lets them pass as special words.
    static inline const std::set<std::string> knownWords{"i", "use", "daily", "write", "in", "and", "a", "file"};
    // Members are destroyed in reverse order, so the watcher goes before the board, the busy flag
    // and the desktop it refers to.
    desktop::MemoryDesktop desktop;
    EnhancedAccessibility enhanced{desktop.accessibility(), desktop.workspace()};
    std::atomic<bool> busy{false};
    std::unique_ptr<BarWordNoticeBoard> board;
    std::unique_ptr<Watcher> watcher;
};

TEST_F(WatcherTest, ATypedFixBecomesASuggestionThenADictionaryWord) {
    auto& field = notesWith("");
    paste(field, "I use kwen dra daily.");
    desktop.advance(1);
    EXPECT_THAT(logText(), HasSubstr("learn: watching the field in Notes"));
    desktop.advance(0.5);
    field.value = "I use Quendra daily.";
    desktop.advance(1.6);  // one poll sees the change
    EXPECT_THAT(logText(), Not(HasSubstr("typing paused")));
    // The edit at 1.5 s is seen by the poll at 2 s. The poll at 3 s is one second short of a
    // pause, and the one at 4 s starts the check.
    desktop.advance(2);
    EXPECT_EQ(logCount("learn: typing paused in Notes, looking"), 1u);
    EXPECT_THAT(logText(), HasSubstr("learn: checked the field in Notes: 1 new"));
    EXPECT_THAT(logText(), HasSubstr("learn: 1 correction in Notes\n"));
    const std::string context = dataFile(ContextLog::fileName);
    EXPECT_THAT(context, HasSubstr(R"("app":"Notes","heard":"kwen dra","term":"Quendra","left":"use","right":"daily","everyday":false,"undo":false})"));
    // One line in the file means one correction was logged.
    EXPECT_EQ(std::count(context.begin(), context.end(), '\n'), 1);
    struct stat info{};
    ASSERT_EQ(::stat((files.folder() / ContextLog::fileName).c_str(), &info), 0);
    // The file holds the user's own words, so only the owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_THAT(dataFile("suggestions.json"), HasSubstr("\"count\" : 1"));
    EXPECT_THAT(dataFile("suggestions.json"), HasSubstr("\"heard\" : \"kwen dra\""));

    // The final check finds the same fix and counts nothing again.
    desktop.advance(60);
    // The watch is still the same one, so the fix is among its previous records and isn't fresh.
    EXPECT_THAT(logText(), HasSubstr("learn: checked the field in Notes: 0 new"));
    EXPECT_EQ(logCount("learn: 1 correction in Notes"), 1u);

    // A new watch starts with no previous records, so the same fix is now a second sighting and
    // the suggestion becomes a dictionary word.
    paste(field, "I use kwen dra daily.");
    desktop.advance(1.5);
    field.value = "I use Quendra daily.";
    desktop.advance(4);
    EXPECT_THAT(logText(), HasSubstr("learn: added 1 word by itself"));
    EXPECT_THAT(dataFile("dictionary.json"), HasSubstr("\"autoAdded\" : true"));
    EXPECT_THAT(dataFile("dictionary.json"), HasSubstr("\"term\" : \"Quendra\""));
    // The word moves: once in the dictionary, it is no longer suggested.
    EXPECT_THAT(dataFile("suggestions.json"), Not(HasSubstr("Quendra")));
    // The notice is stored as well, ready to be shown.
    EXPECT_THAT(dataFile(WordNotices::fileName), HasSubstr("\"term\" : \"Quendra\""));
}

// The same edit after two dictations: only a change of the dictated words is learned (at its
// second sighting, by itself), never typing next to them or a change of punctuation, and no
// learned word holds sentence punctuation.
TEST_F(WatcherTest, OnlyChangedDictatedWordsAreLearned) {
    // An empty added means that both dictations must leave the dictionary as it was.
    struct Case {
        const char* name;
        std::string dictated, edited;
        std::string added;  // the word added by itself, or none
    };
    const std::vector<Case> cases{
        {"a character typed after the full stop", "Hello world again.", "Hello world again.x", ""},
        {"a word typed after the full stop", "Hello world again.", "Hello world again.Thanks", ""},
        {"a word appended", "Hello world again.", "Hello world again. Thanks", ""},
        {"a letter typed onto the last word", "We ship to Zorblat", "We ship to Zorblats", ""},
        {"a word typed before the first", "kwendra daily", "Xkwendra daily", ""},
        {"only punctuation changed", "Hello world again.", "Hello, world again!", ""},
        {"a misheard word replaced", "I use kwen dra daily.", "I use Quendra daily.", "Quendra"},
        {"a letter fixed", "I write it in Pithon daily.", "I write it in Python daily.", "Python"},
    };
    auto& field = notesWith("");
    for (const auto& c : cases) {
        const size_t added = logCount("learn: added 1 word by itself");
        // Twice, because a word is added at its second sighting; after a single dictation even a
        // wrongly learned edit would add nothing.
        for (int dictation = 0; dictation < 2; ++dictation) {
            paste(field, c.dictated);
            desktop.advance(1.5);
            field.value = c.edited;
            // From paste to here 5.5 s pass: the look at 1 s, the poll that sees the edit at 2 s
            // and the pause check at 4 s. The next paste cancels the final check.
            desktop.advance(4);
        }
        // The log keeps the lines of earlier cases, so the growth is compared and not the total.
        EXPECT_EQ(logCount("learn: added 1 word by itself"), added + (c.added.empty() ? 0 : 1)) << c.name;
        if (!c.added.empty()) {
            const auto& entries = settings->dictionary.get();
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.term == c.added; }))
                << c.name;
        }
    }
    for (const auto& entry : settings->dictionary.get()) EXPECT_FALSE(holdsSentencePunctuation(entry.term)) << entry.term;
    for (const auto& suggestion : settings->suggestions.get())
        EXPECT_FALSE(holdsSentencePunctuation(suggestion.term)) << suggestion.term;
    // Only Quendra and Python may be there, which also rules out a word added under some
    // unexpected spelling.
    EXPECT_EQ(settings->dictionary.get().size(), 2u);
}

TEST_F(WatcherTest, OnePauseCheckAfterSteadyTypingAndOneFinalCheckPerPaste) {
    auto& field = notesWith("");
    paste(field, "Draft one.");
    desktop.advance(1);
    // The edits fall at 1, 2, 3, 4 and 5 s, and the poll one second after each finds a new text
    // and starts the 2 s over.
    for (int second = 0; second < 5; ++second) {  // typing on without a 2 s pause
        field.value += " more";
        desktop.advance(1);
    }
    EXPECT_EQ(logCount("typing paused"), 0u);
    // The last edit is seen at 6 s, so the check starts at 8 s; the poll at 9 s finds the same
    // text and starts no second one.
    desktop.advance(3);
    EXPECT_EQ(logCount("learn: typing paused in Notes, looking"), 1u);

    // A second paste 9 s after the first replaces its final check.
    paste(field, "Draft two.");
    // The first paste's final check would have come at 60 s and added a line to the log.
    desktop.advance(52);  // 61 s after the first paste
    EXPECT_EQ(logCount("learn: checked the field in Notes"), 1u);  // only the pause check so far
    desktop.advance(9);   // 61 s after the second
    // This text was never edited, so no pause check ran for it and the second line comes from the
    // final check at 69 s.
    EXPECT_EQ(logCount("learn: checked the field in Notes"), 2u);
}

TEST_F(WatcherTest, FieldsItCannotReadLeaveNoWatch) {
    // The two fields are refused at different points, the first by its role and the second by its
    // length, so the expected log lines differ.
    struct Case {
        const char* name;
        std::string role, value;
        std::string wantLine;
    };
    const std::vector<Case> cases{
        {"a password field", "AXSecureTextField", "secret", "learn: no text field in focus in Notes"},
        {"a huge field", "AXTextArea", std::string(250000, 'x'), "learn: Notes doesn't share the field's text"},
    };
    for (const auto& c : cases) {
        auto& field = notesWith(c.value, c.role);
        watcher->startWatching(c.value, "Notes", notesPid);
        desktop.advance(1);
        // A watch, had one begun, would notice this edit within the next 10 s.
        field.value = "changed";
        desktop.advance(10);
        EXPECT_THAT(logText(), HasSubstr(c.wantLine)) << c.name;
        EXPECT_THAT(logText(), Not(HasSubstr("watching the field"))) << c.name;
    }
}

// Covers the second look: once it finds the text, once it gives up, and once there is no process
// to look at.
TEST_F(WatcherTest, PastedTextLateOrMissing) {
    auto& field = notesWith("");
    watcher->startWatching("Hello there", "Notes", notesPid);
    desktop.advance(1.5);
    field.value = "Hello there";  // arrives between the two looks
    // This reaches 2 s, the time of the second look.
    desktop.advance(0.5);
    EXPECT_THAT(logText(), HasSubstr("learn: watching the field in Notes"));
    EXPECT_THAT(logText(), Not(HasSubstr("not found")));

    watcher->startWatching("Never pasted", "Notes", notesPid);
    desktop.advance(5);
    // Both looks fail, at 1 s and 2 s, but only the last one logs it, and no third follows.
    EXPECT_EQ(logCount("learn: pasted text not found in Notes"), 1u);
    // Without a process id the look ends at once, with the same line as for a missing field.
    watcher->startWatching("Hello there", "Notes", std::nullopt);
    desktop.advance(1);
    EXPECT_THAT(logText(), HasSubstr("learn: no text field in focus in Notes"));
}

TEST_F(WatcherTest, SwitchedOffNothingIsScheduled) {
    auto& field = notesWith("");
    settings->learnFromCorrections = false;
    paste(field, "I use kwen dra daily.");
    field.value = "I use Quendra daily.";
    // Long enough for the first look at 1 s and the final check at 60 s, had they been scheduled.
    desktop.advance(120);
    EXPECT_THAT(logText(), Not(HasSubstr("learn:")));
}

TEST_F(WatcherTest, DictatedWordsAreLoggedOnlyWhenAllowed) {
    // The round without words comes first, so its log can be searched before the words are allowed
    // in.
    for (bool withWords : {false, true}) {
        settings->logDictatedText = withWords;
        // Left in place, the first round's suggestions would make the second round a second
        // sighting and add the words to the dictionary.
        settings->suggestions = std::vector<DictionarySuggestion>{};
        auto& field = notesWith("");
        paste(field, "I write mark dawn and jason in a file.");
        desktop.advance(1.5);
        field.value = "I write Markdown and JSON in a file.";
        desktop.advance(4);
        const std::string want = withWords
                                     ? "learn: 2 corrections in Notes: mark dawn \u2192 Markdown, jason \u2192 JSON\n"
                                     : "learn: 2 corrections in Notes\n";
        EXPECT_THAT(logText(), HasSubstr(want)) << withWords;
        // The log holds both rounds by then, so a single hit in the second shows that the first
        // wrote none.
        EXPECT_EQ(logCount("mark dawn"), withWords ? 1u : 0u);
    }
}

// The application's spell checker, Enchant over Debian's hunspell-en-us.
TEST_F(WatcherTest, WithTheSpellCheckerEverydayFixesAreOnlyLogged) {
    auto checker = enchantdesktop::EnchantSpellChecker::make({"en-US"});
    if (!checker) GTEST_SKIP() << "no en_US dictionary (hunspell-en-us) for Enchant";
    // Replaces the fixture's small word list by a real dictionary, which knows meet and train.
    watchWith([&](const std::string& word) { return checker->isSpelledCorrectly(word); });
    auto& field = notesWith("");
    paste(field, "We meat at the station and take the trane.");
    desktop.advance(1.5);
    field.value = "We meet at the station and take the train.";
    desktop.advance(4);
    // Both fixes are fresh, but since both are everyday ones nothing is counted, and the line with
    // the number of corrections never appears.
    EXPECT_THAT(logText(), HasSubstr("learn: checked the field in Notes: 2 new"));
    // No word follows trane, so the right neighbour is the end marker.
    EXPECT_THAT(dataFile(ContextLog::fileName), HasSubstr(R"("heard":"trane","term":"train","left":"the","right":"<\/s>","everyday":true)"));
    EXPECT_THAT(logText(), Not(HasSubstr("correction")));
    EXPECT_TRUE(settings->suggestions.get().empty());

    paste(field, "We ship the boks with kwendra.");
    desktop.advance(1.5);
    field.value = "We ship the books with Quendra.";  // a known word, and one the dictionary lacks
    desktop.advance(4);
    // Both fixes are logged as context, but books is an everyday word, so Quendra alone is counted
    // and suggested.
    EXPECT_THAT(logText(), HasSubstr("learn: 1 correction in Notes"));
    ASSERT_EQ(settings->suggestions.get().size(), 1u);
    EXPECT_EQ(settings->suggestions.get()[0].term, "Quendra");
}

// A misheard word fixed to a lower-case word the dictionary lacks is learned only when a spell
// checker says so: without one every lower-case word counts as known.
TEST_F(WatcherTest, ALowerCaseFixIsLearnedThroughTheSpellChecker) {
    auto checker = enchantdesktop::EnchantSpellChecker::make({"en-US"});
    if (!checker) GTEST_SKIP() << "no en_US dictionary (hunspell-en-us) for Enchant";
    auto& field = notesWith("");
    // The same edit runs under two word tests, so the spell checker alone makes the difference.
    for (const bool withChecker : {false, true}) {
        // Starts the round without suggestions, so the lists checked below hold only what this
        // round learned.
        settings->suggestions = std::vector<DictionarySuggestion>{};
        if (withChecker) watchWith([&](const std::string& word) { return checker->isSpelledCorrectly(word); });
        else watchWith([](const std::string&) { return true; });
        paste(field, "Then run cube cuddle apply in the shell.");
        desktop.advance(1.5);
        field.value = "Then run kubectl apply in the shell.";
        desktop.advance(4);
        if (!withChecker) {
            // With kubectl taken for a known word the fix is an everyday one and goes no further
            // than the context log.
            EXPECT_TRUE(settings->suggestions.get().empty());
            continue;
        }
        ASSERT_EQ(settings->suggestions.get().size(), 1u);
        EXPECT_EQ(settings->suggestions.get()[0].term, "kubectl");
        // Two heard words were replaced by one, and they are kept together as a single phrase.
        EXPECT_EQ(settings->suggestions.get()[0].heard, "cube cuddle");
    }
}

TEST_F(WatcherTest, SuggestionCardsAddAndIgnore) {
    DictionarySuggestion first, second;
    first.term = "Quendra";
    first.heard = "kwen dra";
    second.term = "Velomir";
    settings->suggestions = {first, second};
    // Ignoring comes first, so the later accept also shows that it leaves a dismissed suggestion
    // alone.
    watcher->dismissSuggestion(second);
    EXPECT_TRUE(settings->suggestions.get().back().dismissed);
    watcher->acceptSuggestion(first);
    ASSERT_EQ(settings->dictionary.get().size(), 1u);
    // What was heard becomes the entry's sounds-like text.
    EXPECT_EQ(settings->dictionary.get()[0].soundsLike, "kwen dra");
    // The accepted suggestion is gone and the ignored one is still in the list.
    EXPECT_EQ(settings->suggestions.get().size(), 1u);
    EXPECT_THAT(dataFile("dictionary.json"), HasSubstr("Quendra"));
}

}  // namespace
}  // namespace quendra::Learner

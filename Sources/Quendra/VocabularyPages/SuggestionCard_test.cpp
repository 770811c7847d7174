/*
 * Checks the card's values against lists placed in test settings, with no widgets. The actions
 * stand in for the learner and store their results in the same settings that the card reads, so
 * the effect of one button shows in the next call. One test varies the number of suggestions; the
 * other ignores one and adds the rest.
 */
#include "Sources/Quendra/VocabularyPages/SuggestionCard.hpp"

#include "Sources/Quendra/Learning/DictionaryEdits.hpp"
#include "Sources/Quendra/VocabularyPages/PaneFixture.hpp"

#include <regex>

namespace quendra {
namespace {

class SuggestionCardTest : public testing::PaneFixture {
protected:
    // `seen` is in seconds since the reference date and decides the order of the rows: a larger
    // value is newer and comes first.
    DictionarySuggestion suggestion(std::string term, std::string heard, double seen) {
        DictionarySuggestion s;
        s.term = std::move(term);
        s.heard = std::move(heard);
        s.count = 1;
        s.lastSeen = foundation::dateFromTimeIntervalSinceReferenceDate(seen);
        return s;
    }
    // The learner's own rules, as Learner::Watcher stores them.
    SuggestionActions actions{
        [this](const DictionarySuggestion& s) {
            // Both new lists are computed from the current ones before either is stored. Storing
            // both lets the next `accept` in `addAll` build on this one.
            auto accepted = DictionaryEdits::accept(s, settings->dictionary.get(), settings->suggestions.get());
            settings->dictionary = accepted.dictionary;
            settings->suggestions = accepted.suggestions;
        },
        [this](const DictionarySuggestion& s) {
            settings->suggestions = DictionaryEdits::dismiss(s.id, settings->suggestions.get());
        }};
};

TEST_F(SuggestionCardTest, TheHeaderButtonAndTheScrollingFollowTheNumberOfOpenSuggestions) {
    SuggestionCard card(*settings, actions);
    // The heights are for the full and the compact card, in that order. The cases sit on both
    // sides of each limit: one, two and three rows for the button, three and four for scrolling.
    struct Case { size_t count; std::optional<std::string> button; std::optional<int> height, compactHeight; };
    const std::vector<Case> cases{{0, std::nullopt, std::nullopt, std::nullopt},
                                  {1, std::nullopt, std::nullopt, std::nullopt},
                                  {2, "Add Both", std::nullopt, std::nullopt},
                                  {3, "Add All", std::nullopt, std::nullopt},
                                  {4, "Add All", 159, 93}};
    // The same card serves every case, which shows that it reads the settings again on each call.
    for (const auto& c : cases) {
        std::vector<DictionarySuggestion> list;
        for (size_t index = 0; index < c.count; ++index)
            list.push_back(suggestion("Word" + std::to_string(index), "heard" + std::to_string(index), double(index)));
        settings->suggestions = list;
        EXPECT_EQ(card.rows().size(), c.count);
        EXPECT_EQ(card.headerButton(), c.button) << c.count;
        EXPECT_EQ(card.scrollHeight(false), c.height) << c.count;
        EXPECT_EQ(card.scrollHeight(true), c.compactHeight) << c.count;
    }
    // The list of the last case is still stored; its four words were seen at 0, 1, 2 and 3, so
    // "Word3" is the newest.
    EXPECT_EQ(card.rows().front().suggestion.term, "Word3");  // newest first
}

TEST_F(SuggestionCardTest, IgnoreKeepsTheSuggestionDismissedAndAddAllAddsEveryRow) {
    SuggestionCard card(*settings, actions);
    settings->suggestions = {suggestion("Zorblat", "zor blat", 2), suggestion("Grafana", "graph anna", 1),
                             suggestion("Tindal", "ting dal", 0)};
    // Row 0 is "Zorblat", which has the largest `seen` value of the three, 2.
    card.ignore(card.rows()[0].suggestion);
    EXPECT_EQ(card.rows().size(), 2u);
    const auto file = sideFile("suggestions.json");
    // An ignored suggestion leaves the rows but stays in the file, marked as dismissed.
    EXPECT_NE(file.find("Zorblat"), std::string::npos);
    EXPECT_TRUE(std::regex_search(file, std::regex(R"("dismissed"\s*:\s*true)"))) << file;
    EXPECT_EQ(card.rows()[0].badge, "New word");
    card.addAll();
    EXPECT_TRUE(card.rows().empty());
    // Two and not three: the ignored word is not among the rows, so `addAll` passes it by.
    ASSERT_EQ(settings->dictionary.get().size(), 2u);
    EXPECT_EQ(settings->dictionary.get()[0].term, "Grafana");
}

}  // namespace
}  // namespace quendra

/*
 * Checks the dictionary editing functions on small lists built in memory, comparing exact texts
 * and whole entries. The two builders leave the id to the type's default, and several tests depend
 * on those ids being distinct, as accepting, dismissing and editing find their target by id. Where
 * steps depend on each other, as in accepting, the result of one call is the input of the next.
 */
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"

#include <gtest/gtest.h>

namespace quendra::DictionaryEdits {
namespace {

// `autoAdded` is unset by default, which the tests tell apart from an explicit true.
DictionaryEntry entry(std::string term, std::string soundsLike, std::optional<bool> autoAdded = std::nullopt) {
    DictionaryEntry made;
    made.term = std::move(term);
    made.soundsLike = std::move(soundsLike);
    made.autoAdded = autoAdded;
    return made;
}

DictionarySuggestion suggestion(std::string term, std::string heard, int64_t count = 1) {
    DictionarySuggestion made;
    made.term = std::move(term);
    made.heard = std::move(heard);
    made.count = count;
    return made;
}

std::string problem(const SaveResult& result) {
    auto* found = std::get_if<Problem>(&result);
    // A save that succeeds yields "saved", so a draft that should have been refused shows up as a
    // plain text mismatch instead of a bad variant access.
    return found ? found->text : "saved";
}

TEST(DictionaryEditsTest, SuggestionKindsAndNotes) {
    // The blanks around the term are deliberate: the cases below match it only if the stored term
    // is trimmed and case is ignored.
    const std::vector<DictionaryEntry> dictionary{entry(" Kubernetes ", "cube or net ease")};
    struct Case { DictionarySuggestion s; SuggestionKind kind; std::string note; };
    const std::vector<Case> cases{
        {suggestion("Quendra", "kwen dra", 3), SuggestionKind::newWord, "You changed \"kwen dra\" to this, 3 times"},
        {suggestion("iPhone", "", 1), SuggestionKind::newWord, "You fixed its capitals"},
        {suggestion("kubernetes", "cooper netties", 4), SuggestionKind::addsHeardAs, "Adds \"cooper netties\" to how it's heard"},
        {suggestion("KUBERNETES", "Cube Or Net Ease"), SuggestionKind::alreadyKnown, "Nothing to add: \"Cube Or Net Ease\" is already listed"},
        {suggestion("Kubernetes", ""), SuggestionKind::alreadyKnown, "Nothing to add: it's already spelled this way"},
    };
    // The kind and the note are checked on the same input, because the note is chosen by the kind;
    // the term is printed to tell which case failed.
    for (const auto& c : cases) {
        EXPECT_EQ(kind(c.s, dictionary), c.kind) << c.s.term;
        EXPECT_EQ(suggestionNote(c.s, dictionary), c.note) << c.s.term;
    }
}

TEST(DictionaryEditsTest, AcceptingAddsTheWordOrItsHeardFormAndDropsTheSuggestion) {
    // The missing blank after the comma shows that accepting rewrites the whole list with ", "
    // between forms.
    const std::vector<DictionaryEntry> dictionary{entry("Kubernetes", "cube or net ease,k eights", true)};
    auto known = suggestion("kubernetes", " cooper netties ");
    auto fresh = suggestion("Quendra", "kwen dra");
    auto accepted = accept(known, dictionary, {known, fresh});
    ASSERT_EQ(accepted.dictionary.size(), 1u);
    EXPECT_EQ(accepted.dictionary[0].soundsLike, "cube or net ease, k eights, cooper netties");
    // Extending an entry must not touch its mark, and a word accepted through this function starts
    // without one: only countCore sets it.
    EXPECT_EQ(accepted.dictionary[0].autoAdded, std::optional<bool>(true));
    // Removal goes by id, so the very `known` object passed as the suggestion also has to be in
    // the list for it to disappear.
    EXPECT_EQ(accepted.suggestions, std::vector<DictionarySuggestion>{fresh});
    auto added = accept(fresh, accepted.dictionary, accepted.suggestions);
    ASSERT_EQ(added.dictionary.size(), 2u);
    EXPECT_EQ(added.dictionary[1].term, "Quendra");
    EXPECT_EQ(added.dictionary[1].autoAdded, std::nullopt);
    EXPECT_TRUE(added.suggestions.empty());
    // Already listed, in other capitals: nothing added, the suggestion still goes.
    auto again = accept(suggestion("QUENDRA", "Kwen Dra"), added.dictionary, {});
    EXPECT_EQ(again.dictionary, added.dictionary);

    // Dismissing keeps both suggestions in the list and marks the second; the count of open ones
    // then falls to 1.
    auto dismissed = dismiss(fresh.id, {known, fresh});
    EXPECT_FALSE(dismissed[0].dismissed);
    EXPECT_TRUE(dismissed[1].dismissed);
    EXPECT_EQ(openSuggestions(dismissed).size(), 1u);
}

TEST(DictionaryEditsTest, SavingDrafts) {
    const std::vector<DictionaryEntry> dictionary{entry("Kubernetes", "cube or net ease", true), entry("Quendra", "")};
    // The term is blank once its line break and spaces are trimmed, and this is refused before
    // anything else is looked at.
    EXPECT_EQ(problem(save({" \n ", {"x"}, "", std::nullopt}, dictionary)), "Type the word or phrase first.");
    EXPECT_EQ(problem(save({"kubernetes", {}, "", std::nullopt}, dictionary)), "\"Kubernetes\" is already in your list.");
    // Renaming the first entry to the second one's term is a clash, although the draft is an edit:
    // the id that matches belongs to a different entry.
    EXPECT_EQ(problem(save({"Quendra", {}, "", dictionary[0].id}, dictionary)), "\"Quendra\" is already in your list.");

    // Three cleanups at once: the chip "K8s, Kubernetes" is split and loses the term itself, the
    // repeat of "cube or net ease" in capitals is dropped, and the empty pieces after the last
    // commas vanish. The id and the mark survive the edit.
    auto edited = std::get<Saved>(save({" Kubernetes ", {"cube or net ease", "K8s, Kubernetes"}, "k eights\nCUBE OR NET EASE,,",
                                        dictionary[0].id},
                                       dictionary));
    ASSERT_EQ(edited.dictionary.size(), 2u);
    EXPECT_EQ(edited.dictionary[0].id, dictionary[0].id);
    EXPECT_EQ(edited.dictionary[0].soundsLike, "cube or net ease, K8s, k eights");
    EXPECT_EQ(edited.dictionary[0].autoAdded, std::optional<bool>(true));

    // Stands for an entry deleted while its sheet was open: its id is not in the list, so the
    // draft is appended under a new id, not under this one.
    DictionaryEntry gone;
    auto appended = std::get<Saved>(save({"Velomir", {}, "", gone.id}, dictionary));
    ASSERT_EQ(appended.dictionary.size(), 3u);
    EXPECT_NE(appended.dictionary[2].id, gone.id);
    EXPECT_EQ(appended.dictionary[2].soundsLike, "");

    // The carriage return and line feed, the doubled comma and the blanks yield no empty forms.
    EXPECT_EQ(heardList("a, b\nc ,,\r\n d"), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(DictionaryEditsTest, SearchAndOrder) {
    // The \xC3\xA9 bytes are the UTF-8 form of an accented e, which a search for "cafe" has to
    // match.
    const std::vector<DictionaryEntry> dictionary{entry("zorblat", "zor blat"), entry("Caf\xC3\xA9 Nero", ""),
                                                  entry("Kubernetes", "cooper netties, k eights"), entry("item 10", ""),
                                                  entry("Item 2", "")};
    auto terms = [](const std::vector<DictionaryEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.term);
        return out;
    };
    // A blank query shows everything. "Item 2" comes before "item 10", so digits are ordered by
    // their numeric value and capitals don't separate the two.
    EXPECT_EQ(terms(filtered(dictionary, "  ")),
              (std::vector<std::string>{"Caf\xC3\xA9 Nero", "Item 2", "item 10",
                                        "Kubernetes", "zorblat"}));
    EXPECT_EQ(terms(filtered(dictionary, " cafe ")), (std::vector<std::string>{"Caf\xC3\xA9 Nero"}));
    // Found through the heard form "k eights", as the term itself does not contain the query.
    EXPECT_EQ(terms(filtered(dictionary, "EIGHT")), (std::vector<std::string>{"Kubernetes"}));
    EXPECT_EQ(terms(filtered(dictionary, "blat")), (std::vector<std::string>{"zorblat"}));
    EXPECT_TRUE(filtered(dictionary, "nothing like it").empty());
}

TEST(DictionaryEditsTest, BulkPreview) {
    const std::vector<DictionaryEntry> dictionary{entry("Kubernetes", ""), entry("Quendra", "")};
    // Text with nothing but blanks gives the default summary with an empty string, not "0 lines".
    EXPECT_EQ(bulkSummary("\n \n\t\n", dictionary), BulkSummary{});
    // The empty line is not counted, which makes four lines: three new words and one that is known
    // in other capitals.
    EXPECT_EQ(bulkSummary("Tindal, ting dal\nZorblat\n\nVelomir\nkubernetes\n", dictionary),
              (BulkSummary{3, "4 lines: 3 new words. \"kubernetes\" is already in your list, so it will be skipped."}));
    // Both spellings of Kubernetes count as skipped along with Quendra, so three are summed up
    // without being named.
    EXPECT_EQ(bulkSummary("Kubernetes\nKUBERNETES\nQuendra\nTindal", dictionary),
              (BulkSummary{1, "4 lines: 1 new word. 3 are already in your list or repeated, so they will be skipped."}));
    // The word comes from before the colon in the second line, and its spelling there is the one
    // quoted.
    EXPECT_EQ(bulkSummary("Tindal\r\ntindal: ting dal, tin dal", dictionary),
              (BulkSummary{1, "2 lines: 1 new word. \"tindal\" is in the box twice, so it's added once."}));
}

TEST(DictionaryEditsTest, Texts) {
    // Covers the counts where the wording changes: zero takes the plural, one drops "A to Z", and
    // while searching the noun follows the total.
    EXPECT_EQ(countCaption(11, 11, false), "11 words, A to Z");
    EXPECT_EQ(countCaption(0, 0, false), "0 words, A to Z");
    EXPECT_EQ(countCaption(1, 1, false), "1 word");
    EXPECT_EQ(countCaption(2, 11, true), "2 of 11 words");
    EXPECT_EQ(countCaption(0, 1, true), "0 of 1 word");
    EXPECT_EQ(correctedWordsQuestion(1), "You corrected 1 word after dictating. Add it?");
    EXPECT_EQ(correctedWordsQuestion(3), "You corrected 3 words after dictating. Add them?");
    EXPECT_EQ(addButtonTitle(0), "Add Words");
    EXPECT_EQ(addButtonTitle(1), "Add 1 Word");
    EXPECT_EQ(addButtonTitle(4), "Add 4 Words");
}

}  // namespace
}  // namespace quendra::DictionaryEdits

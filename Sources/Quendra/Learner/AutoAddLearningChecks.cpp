// Checks 1 to 38 of the auto-add suite: counting, undo, files of older builds and phrases.
#include "Sources/Quendra/Learner/AutoAddChecks.hpp"
#include "Sources/Quendra/Learner/AutoAddSelfTestText.hpp"
#include "Sources/Quendra/Learning/Corrections.hpp"
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"

#include <nlohmann/json.hpp>
#include <set>

namespace quendra::DictionaryAutoAdd {

namespace {

using Learner::Correction;
using Entries = std::vector<DictionaryEntry>;
using Suggestions = std::vector<DictionarySuggestion>;

// Runs scripted corrections through the auto-add code and compares the resulting dictionary and
// suggestion lists, printed as short strings, with the expected ones. The counting checks build
// corrections by hand and call countCore, while the phrase checks let findCorrections find them in
// a pasted text and its edited field. Many steps take the lists an earlier step returned, so their
// order matters. In the printed forms, n is the total of sightings, new is the count that leads to
// adding, and a star marks an entry added automatically.
Correction fixture(std::string heard, std::string term) {
    Correction c;
    c.heard = std::move(heard);
    c.term = std::move(term);
    return c;
}

// The suite's word test: these words are unknown, every other word is known.
const Learner::WordTest& wordTest() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Clawed, cloud, code and snaplands aren't in the set, so the lambda reports them as known
    // words.
    static const Learner::WordTest test = Learner::specialWordTest([](const std::string& word) {
        static const std::set<std::string> unknown{"claude", "snaplens", "kubernetes", "iphone"};
        return !unknown.contains(word);
    });
    return test;
}

// Gives each correction in its printed form, in the order found. The pasted text goes in for both
// of the first two arguments, as in dictate, so both helpers see the same corrections for the same
// field.
std::vector<std::string> correctionTexts(const std::string& pasted, const std::string& field) {
    std::vector<std::string> texts;
    for (const auto& c : Learner::findCorrections(pasted, pasted, field, false, wordTest())) texts.push_back(c.text());
    return texts;
}

std::vector<std::string> terms(const std::vector<AddedWord>& words) {
    std::vector<std::string> out;
    for (const auto& word : words) out.push_back(word.term);
    return out;
}

// Puts the dictionary and the number of words this one count added into a single string, so a
// check catches a change in either. An empty dictionary prints as nothing, so "#0" means no
// entries and none added.
std::string withAdded(const CountResult& result) {
    return dictionaryDigest(result.dictionary) + "#" + std::to_string(result.added.size());
}

// One dictation: looks at the field after one paste, each counted against the earlier looks.
struct Dictation {
    Entries dictionary;
    Suggestions suggestions;
    // Gathers words from all the looks, while the two lists above are replaced at each look. A
    // word that a later look takes back out of the dictionary isn't removed from here.
    std::vector<AddedWord> added;
};
// The record of earlier looks starts empty in each call, so calling this twice with the same texts
// stands for the same correction made in two dictations. The caller carries the lists over by
// passing the first result's dictionary and suggestions into the second call.
Dictation dictate(const std::string& pasted, const std::vector<std::string>& fields, Entries dictionary,
                  Suggestions suggestions) {
    Dictation run{std::move(dictionary), std::move(suggestions), {}};
    std::vector<Counted> earlier;
    for (const auto& field : fields) {
        // Each look is compared with the text as pasted, not with the look before, so a correction
        // that still stands is found again at every later look.
        auto corrections = Learner::findCorrections(pasted, pasted, field, false, wordTest());
        // The earlier looks are what lets a correction found again count once per dictation, and a
        // one-word fix that grew into a phrase be taken back.
        auto result = count(corrections, earlier, run.dictionary, run.suggestions, true, selfTestNow());
        run.dictionary = std::move(result.dictionary);
        run.suggestions = std::move(result.suggestions);
        run.added.insert(run.added.end(), result.added.begin(), result.added.end());
        // Replaces the record instead of adding to it, so countedSoFar is relied on to cover the
        // looks before this one too.
        earlier = std::move(result.countedSoFar);
    }
    return run;
}

// One item that can't be read gives up the whole list, as does text that isn't JSON. The empty
// optional lets the caller print "failed to load" as a mismatch, so the exception doesn't end the
// suite.
template <class Record>
std::optional<std::vector<Record>> decodeList(const char* text) {
    try {
        std::vector<Record> records;
        for (const auto& item : nlohmann::json::parse(text)) records.push_back(Record::fromJSON(item));
        return records;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Calls countCore directly, with no earlier looks to weigh, so each call stands for one sighting.
// Results keep their own names because later checks start from them again: the ignored and the
// different heard-as checks from the first sighting, undo from the second.
void countingChecks(int& failures) {
    const auto now = selfTestNow();
    const std::vector<Correction> K{fixture("cooper netties", "Kubernetes")};
    const std::vector<Correction> K2{fixture("cube or net ease", "Kubernetes")};
    // An empty heard text stands for a word where only the capitals were wrong.
    const std::vector<Correction> I{fixture("", "iPhone")};

    auto r1 = countCore(K, {}, {}, true, now);
    selfTestCheck("one sighting: stays a suggestion", suggestionDigest(r1.suggestions), "Kubernetes/cooper netties n1 new1", failures);
    selfTestCheck("one sighting: nothing added", withAdded(r1), "#0", failures);
    // The second sighting brings the new count from 1 to 2, which moves the word from the
    // suggestions to the dictionary.
    auto r3 = countCore(K, r1.dictionary, r1.suggestions, true, now);
    selfTestCheck("two sightings: in the dictionary with its heard-as, marked auto", dictionaryDigest(r3.dictionary),
                  "Kubernetes=cooper netties*", failures);
    selfTestCheck("two sightings: no longer a suggestion", suggestionDigest(r3.suggestions), "", failures);
    selfTestCheck("two sightings: reported for the notice", textList(terms(r3.added)), "[\"Kubernetes\"]", failures);
    auto r6 = countCore(K, r3.dictionary, r3.suggestions, true, now);
    selfTestCheck("a third time: already in, nothing changes", withAdded(r6), "Kubernetes=cooper netties*#0", failures);

    // The new count is left at its default, as for a suggestion saved before that count existed.
    // One sighting then gives n 5 + 1 = 6 but new 0 + 1 = 1, and only the new count decides, so
    // the word stays a suggestion.
    DictionarySuggestion legacy;
    legacy.term = "Kubernetes";
    legacy.heard = "cooper netties";
    legacy.count = 5;
    legacy.lastSeen = now;
    auto r7 = countCore(K, {}, {legacy}, true, now);
    selfTestCheck("suggestion from before the update: one new sighting doesn't add it",
                  dictionaryDigest(r7.dictionary) + suggestionDigest(r7.suggestions), "Kubernetes/cooper netties n6 new1",
                  failures);
    auto r8 = countCore(K, r7.dictionary, r7.suggestions, true, now);
    selfTestCheck("suggestion from before the update: two new sightings do", dictionaryDigest(r8.dictionary),
                  "Kubernetes=cooper netties*", failures);

    // With the setting off, sightings raise the total but not the new count, so three of them give
    // n3 new0 and none counts towards adding.
    CountResult off{{}, {}, {}, {}, {}};
    for (int i = 0; i < 3; ++i) off = countCore(K, off.dictionary, off.suggestions, false, now);
    selfTestCheck("setting off: three sightings stay a suggestion",
                  dictionaryDigest(off.dictionary) + suggestionDigest(off.suggestions), "Kubernetes/cooper netties n3 new0",
                  failures);

    // Starts from the suggestion already seen once, so this is the second sighting, the one that
    // added the word above. Only the dismissed mark makes the difference.
    auto ignored = r1.suggestions;
    for (auto& s : ignored) s.dismissed = true;
    selfTestCheck("an ignored suggestion is never added", withAdded(countCore(K, {}, ignored, true, now)), "#0", failures);

    // The user's own entry has a different heard-as. After two sightings the new one is appended
    // after a comma, and the entry prints without a star because it wasn't added automatically.
    DictionaryEntry owned;
    owned.term = "Kubernetes";
    owned.soundsLike = "cube or net ease";
    auto r11a = countCore(K, {owned}, {}, true, now);
    auto r11 = countCore(K, r11a.dictionary, r11a.suggestions, true, now);
    selfTestCheck("a word you have: gains the heard-as, keeps no auto tag", dictionaryDigest(r11.dictionary),
                  "Kubernetes=cube or net ease, cooper netties", failures);

    auto i1 = countCore(I, {}, {}, true, now);
    auto i2 = countCore(I, i1.dictionary, i1.suggestions, true, now);
    selfTestCheck("capitals fixed twice: added with no heard-as", dictionaryDigest(i2.dictionary), "iPhone=*", failures);

    // The term has now been seen twice, but once under each heard-as. Sightings are counted by
    // term and heard-as together, so both stand at 1 and nothing is added.
    auto r13 = countCore(K2, {}, r1.suggestions, true, now);
    selfTestCheck("a different heard-as is its own count", dictionaryDigest(r13.dictionary) + suggestionDigest(r13.suggestions),
                  "Kubernetes/cooper netties n1 new1|Kubernetes/cube or net ease n1 new1", failures);

    // Undo.
    const AddedWord fallback{"Kubernetes", "cooper netties", now};
    // Calling front() on an empty vector is undefined, so if the adding above failed, the fallback
    // lets the undo checks still run and report mismatches.
    const AddedWord word14 = r3.added.empty() ? fallback : r3.added.front();
    // The suggestion comes back with its total of 2, a new count of 0 and the "keep" mark, which
    // the next check shows holds even when the new count would reach 2 again.
    auto undone = undo(word14, r3.dictionary, r3.suggestions, now);
    selfTestCheck("undo: the word leaves the dictionary", dictionaryDigest(undone.dictionary), "", failures);
    selfTestCheck("undo: it waits as a suggestion again", suggestionDigest(undone.suggestions),
                  "Kubernetes/cooper netties n2 new0 keep", failures);
    auto again1 = countCore(K, undone.dictionary, undone.suggestions, true, now);
    auto again2 = countCore(K, again1.dictionary, again1.suggestions, true, now);
    // Sums both rounds, so a word added in the first and gone after the second would still be
    // noticed.
    selfTestCheck("undo: corrected twice more, it is not added by itself again",
                  dictionaryDigest(again2.dictionary) + "#" + std::to_string(again1.added.size() + again2.added.size()),
                  "#0", failures);
    // Here the undone word is one the user had before, so the entry itself must stay and lose just
    // the heard-as that was appended.
    const AddedWord word17 = r11.added.empty() ? fallback : r11.added.front();
    selfTestCheck("undo on a word you had: only the heard-as it gained goes",
                  dictionaryDigest(undo(word17, r11.dictionary, r11.suggestions, now).dictionary), "Kubernetes=cube or net ease",
                  failures);
    // Asks first about the dictionary that has the word, so a test that answered false every time
    // would fail too.
    selfTestCheck("undo: still in? (positive control first)",
                  valueList({boolText(isStillInDictionary(word14, r3.dictionary)),
                             boolText(isStillInDictionary(word14, undone.dictionary))}),
                  "[true, false]", failures);

    // Files of older builds.
    auto oldDictionary = decodeList<DictionaryEntry>(
        R"([{"id":"8C1F3A52-6B0E-4D55-9B3A-0B6C1E2D3F40","term":"Kubernetes","soundsLike":"cooper netties"}])");
    // The stored entry has no field for the automatic mark, so loading has to accept its absence
    // and leave the entry unmarked.
    selfTestCheck("old dictionary.json loads, not marked auto", oldDictionary ? dictionaryDigest(*oldDictionary) : "failed to load",
                  "Kubernetes=cooper netties", failures);
    // The stored suggestion has a total of 2 but no new count, which must load as 0.
    auto oldSuggestions = decodeList<DictionarySuggestion>(
        R"([{"id":"8C1F3A52-6B0E-4D55-9B3A-0B6C1E2D3F41","term":"Snaplens","heard":"snaplands","count":2,)"
        R"("lastSeen":800000000,"dismissed":false}])");
    selfTestCheck("old suggestions.json loads, with no new sightings",
                  oldSuggestions ? suggestionDigest(*oldSuggestions) : "failed to load", "Snaplens/snaplands n2 new0", failures);
    // A failed load was reported just above, so this check is skipped then. The sighting makes the
    // total 3 but the new count 1, so no word is added.
    if (oldSuggestions) {
        auto r21 = countCore({fixture("snaplands", "Snaplens")}, oldDictionary.value_or(Entries{}), *oldSuggestions, true, now);
        selfTestCheck("old suggestion at count 2: one more sighting doesn't add it", std::to_string(r21.added.size()), "0",
                      failures);
    }
}

// Goes through dictate, so finding corrections and counting them are checked together, unlike the
// counting checks with their ready-made corrections.
void phraseChecks(int& failures) {
    const std::string clawedPasted = "I use clawed code every day.", clawedField = "I use Claude Code every day.";
    selfTestCheck("phrase: two words corrected together are one correction",
                  textList(correctionTexts(clawedPasted, clawedField)), "[\"clawed code \u2192 Claude Code\"]", failures);
    // Two dictations with the same fix, the second starting from the lists the first left, make
    // the two sightings needed.
    auto first = dictate(clawedPasted, {clawedField}, {}, {});
    auto second = dictate(clawedPasted, {clawedField}, first.dictionary, first.suggestions);
    selfTestCheck("phrase: twice adds one phrase entry, heard as the two words", dictionaryDigest(second.dictionary),
                  "Claude Code=clawed code*", failures);
    // Adds a bool per entry, which gives the number of entries for the single word. It must be 0,
    // or clawed would be replaced on its own as well.
    size_t claudeEntries = 0;
    for (const auto& entry : second.dictionary) claudeEntries += entry.term == "Claude";
    selfTestCheck("phrase: no one-word clawed -> Claude entry", std::to_string(claudeEntries), "0", failures);
    selfTestCheck("phrase: then fixed in new dictation", applyDictionary("Then clawed code fixed it.", second.dictionary),
                  "Then Claude Code fixed it.", failures);
    // The entry's heard-as is two words, so clawed without code after it has to be left alone.
    selfTestCheck("phrase: the cat clawed the sofa is untouched", applyDictionary("the cat clawed the sofa", second.dictionary),
                  "the cat clawed the sofa", failures);
    selfTestCheck("phrase: the notice names the whole phrase and what you corrected",
                  WordNotices::newWordsNotice({WordNotices::Kind::first, second.added}).bodyText(),
                  "I added Claude Code to your dictionary, since you corrected \u201Cclawed code\u201D twice. "
                  "I keep learning as you use Quendra.",
                  failures);

    const std::string cloudPasted = "I keep my notes in cloud code now.";
    // The user fixes the phrase in two steps, and the field is looked at after each. The first
    // look sees just cloud changed, the second sees both words changed.
    const std::vector<std::string> cloudLooks{"I keep my notes in Claude code now.", "I keep my notes in Claude Code now."};
    selfTestCheck("phrase one word at a time: the first look alone finds cloud -> Claude (positive control)",
                  textList(correctionTexts(cloudPasted, cloudLooks[0])), "[\"cloud \u2192 Claude\"]", failures);
    // The first look counts cloud as Claude and the second replaces that with the phrase, so the
    // single word must leave no suggestion behind.
    auto once = dictate(cloudPasted, cloudLooks, {}, {});
    selfTestCheck("phrase one word at a time: after one dictation only the phrase waits", suggestionDigest(once.suggestions),
                  "Claude Code/cloud code n1 new1", failures);
    auto twice = dictate(cloudPasted, cloudLooks, once.dictionary, once.suggestions);
    // The expected text ends in a space because the separator stays when no suggestions are left
    // to print.
    selfTestCheck("phrase one word at a time: twice adds only the phrase",
                  dictionaryDigest(twice.dictionary) + " " + suggestionDigest(twice.suggestions), "Claude Code=cloud code* ",
                  failures);
    selfTestCheck("phrase one word at a time: only the phrase is announced", textList(terms(twice.added)),
                  "[\"Claude Code\"]", failures);
    selfTestCheck("phrase one word at a time: the cloud elsewhere is untouched",
                  applyDictionary("Back it up to the cloud.", twice.dictionary), "Back it up to the cloud.", failures);

    // Claude starts with one sighting, so the first look of the next dictation is its second and
    // adds it. The second look turns the fix into the phrase, so the entry must go and the
    // suggestion return to n1 new1.
    auto seenOnce = countCore({fixture("cloud", "Claude")}, {}, {}, true, selfTestNow());
    auto takenBack = dictate(cloudPasted, cloudLooks, seenOnce.dictionary, seenOnce.suggestions);
    selfTestCheck("phrase taken back: the word added at the pause leaves the dictionary", dictionaryDigest(takenBack.dictionary),
                  "", failures);
    selfTestCheck("phrase taken back: its suggestion is as it was, the phrase counted once",
                  suggestionDigest(takenBack.suggestions), "Claude/cloud n1 new1|Claude Code/cloud code n1 new1", failures);
    // The added list can still name Claude although the dictionary no longer has it. Recording
    // queues the notice, and dropRemoved then clears words missing from the dictionary.
    auto noticed = WordNotices::dropRemoved(WordNotices::record(takenBack.added, {}, NewWordNotices::everyTime),
                                            takenBack.dictionary);
    selfTestCheck("phrase taken back: its notice isn't shown", std::to_string(noticed.pending.size()), "0", failures);

    // Cloud stands in the text twice. The first is a fix of its own and the second becomes part of
    // the phrase at the last look, so taking back the second must leave the first counted.
    auto separate = dictate("Ask cloud about cloud code.",
                            {"Ask Claude about cloud code.", "Ask Claude about Claude code.", "Ask Claude about Claude Code."},
                            {}, {});
    selfTestCheck("phrase: a separate one-word fix in the same dictation still counts", suggestionDigest(separate.suggestions),
                  "Claude/cloud n1 new1|Claude Code/cloud code n1 new1", failures);

    const std::string snapPasted = "Open snaplands now.", snapField = "Open Snaplens now.";
    selfTestCheck("one word: still one correction", textList(correctionTexts(snapPasted, snapField)),
                  "[\"snaplands \u2192 Snaplens\"]", failures);
    auto snapOnce = dictate(snapPasted, {snapField}, {}, {});
    auto snapTwice = dictate(snapPasted, {snapField}, snapOnce.dictionary, snapOnce.suggestions);
    selfTestCheck("one word: twice adds the one word", dictionaryDigest(snapTwice.dictionary), "Snaplens=snaplands*", failures);
}

}  // namespace

void learningChecks(int& failures) {
    countingChecks(failures);
    phraseChecks(failures);
}

}  // namespace quendra::DictionaryAutoAdd

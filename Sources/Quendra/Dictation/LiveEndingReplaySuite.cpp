// The live end-phrase replay suite: the live checks of real hands-free dictations replayed
// through the live decision, in the owner's state (command word "Power", pet-name phrases), after
// the one-time command-word migration, and recorded final texts through the final decision.
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

namespace quendra::LiveWakePreview {
namespace {

using LiveEndingReplay::Phrases;

// The order is done, send, wake. The same phrases are replayed under the command words "Power" and
// "Quenny", so differing results come from the command word alone.
const Phrases kQuenny{"quenny done", "quenny send", "Hey Quenny"};

// The ordinary dictation of the 16:18 recording's first 56 live checks: no command word, end
// phrase or sound-alike of one anywhere in it.
constexpr std::string_view kRemark =
    "okay so this is a quick test of the live preview while I keep talking for a little while to see what the "
    "bar does with a longer stretch of speech and whether the text keeps up with me as I go along because last "
    "time it lagged behind by a few words and then caught up all at once which looked odd so I want to watch it "
    "closely this time around";
constexpr size_t kMostLiveWords = 40;
constexpr size_t kOrdinaryChecks = 56;

// The live checks of one hands-free dictation: the text grows from "Dr." and "Okay." to 40 words,
// then loses its start as the live window moves on, and at last the pet-name phrase is heard,
// mostly misheard, again and again.
const std::vector<std::string>& recording1618() {
    // Built once and shared, since several groups replay the same list.
    static const std::vector<std::string> checks = [] {
        auto words = unicode::splitOmittingEmpty(kRemark, ' ');
        // Cuts `count` words starting at `from` and dresses them as a transcript sentence, with a
        // capital and a full stop. It doesn't check the bounds, so callers must stay within the
        // remark.
        auto line = [&](size_t from, size_t count) {
            std::vector<std::string> part(words.begin() + static_cast<std::ptrdiff_t>(from),
                                          words.begin() + static_cast<std::ptrdiff_t>(from + count));
            return unicode::uppercasingFirstCharacter(unicode::joined(part, " ")) + ".";
        };
        std::vector<std::string> list{"Dr.", "Okay."};
        // Adds one word per check from 3 to 40 words, which makes 38 entries and, with the two
        // above, 40.
        for (size_t count = 3; count <= kMostLiveWords; ++count) list.push_back(line(0, count));
        // Slides the 40-word window one word per check, with `from` going from 1 to 16, until the
        // list holds 56 entries. The last window reads words 16 to 55 counted from zero, so a
        // shorter remark must still have at least 56 words.
        for (size_t from = 1; list.size() < kOrdinaryChecks; ++from) list.push_back(line(from, kMostLiveWords));
        // These follow the 56 ordinary checks, so the first entry is check 57. The fifth, the
        // first one with the phrase at its end, is check 61, a number the migrated group expects;
        // adding or removing entries before it changes that number.
        const char* ending[] = {
            "to even more I wonder if the thing will expand okay we've gone to 37 39 and then slowly it starts to drop off as the words vanish from the screen",
            "I wonder if the booking will expand. Okay, we've gone to 37, 39. And then slowly it starts to drop off as the words vanish from the screen.",
            "the thing will expand okay we've gone to 37, 39 and then slowly it starts to drop off as the words vanish from the screen.",
            "expand okay we've gone to 37 39 and then slowly it starts to drop off as the words vanish from the screen speech",
            "Okay, we've gone to 37, 39. And then slowly it starts to drop off as the words vanish from the screen. Quenny done.",
            "gone to 37, 39 and then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "37, 39, and then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "seventh or nine and then slowly it starts to drop off as the words vanish from the screen. Quenny done.",
            "line and then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "and then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "And then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "and then slowly it starts to drop off as the words vanish from the screen. Quenny done.",
            "And then slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "And slowly it starts to drop off as the words vanish from the screen. Quenny dumb.",
            "it starts to drop off as the words vanish from the screen. Quenny down.",
            "to drop off as the words vanish from the screen. Quenny down.",
            "drop off as the words vanish from the screen. Quenny done.",
            "off as the words vanish from the screen. Quenny dumb.",
            "The words vanish from the screen. Quenny done.",
            "words vanish from the screen. Quenny dumb Quenny Dun.",
            "vanish from the screen. Quenny dumb. Quenny dumb.",
            "vanish from the screen. Quenny dumb. Quenny dumb.",
            "finish from the screen. Quenny dumb. Quenny dumb.",
            "screen quenny dumb quenny dumb",
            "Quenny dumb Quenny Dumb",
            "Quenny down. Quenny down. Quenny.",
            "Quenny down. Quenny down. Quenny down.",
            "Quenny down quenny down.",
            "Quenny down. Quenny down.",
            "Quenny down. Quenny down.",
            "Quenny down. Quenny down.",
            "Quenny down. Quenny down. Quenny.",
            "Quenny down, quenny down, quenny down.",
            "Quenny dun. Quenny dun. Quenny dun.",
            "Quenny dun, Quenny Dan, Quenny Dan.",
            "Quenny Dunn Quenny Dunn Quenny Dunn",
            "Quenny dun. Quenny dun. Quenny dun.",
            "Quenny dun. Quenny dun. Quenny dun. Quenny dun.",
        };
        list.insert(list.end(), std::begin(ending), std::end(ending));
        return list;
    }();
    return checks;
}

// Under "Power" these are tested for not sending, whatever else they lead to.
const std::vector<std::string> kOwnerEndings{"dun", "down", "dumb", "Dunn", "Dan", "done", "don't", "end"};
// Under "Quenny" each of these has to finish at the first check, which is a stricter demand than
// not sending.
const std::vector<std::string> kMigratedEndings{"dun", "down", "dumb", "Dunn", "Dan"};

// Two identical live checks of the short text made from an ending.
std::vector<std::string> shortChecks(const std::string& ending) {
    std::string text = "words vanish from the screen. Quenny " + ending + ".";
    // Two copies let a phrase or sound-alike that needs two agreeing checks reach its count; a
    // single copy would make a "never sends" check pass without testing much.
    return {text, text};
}

std::string listText(const std::vector<std::string>& items) {
    std::string out = "[";
    // The separator goes in front of every item but the first: an empty list gives [] and two
    // items give ["a", "b"].
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

// Collects the results of all groups: one object is passed through them, and its failure count
// decides the outcome of the whole run. Labels get a common prefix here, so the groups pass just
// the distinguishing part.
class Suite {
public:
    void expect(const std::string& label, const std::string& got, const std::string& want) {
        SelfTest::expectString("live ending: " + label, got, want, failures);
    }
    void expect(const std::string& label, const std::vector<std::string>& got, const std::vector<std::string>& want) {
        // Compares the lists as one printed line each, so a mismatch shows both in full.
        expect(label, listText(got), listText(want));
    }
    // A check whose failure shows its own detail lines under the label.
    void expectThat(const std::string& label, bool passed, const std::vector<std::string>& details) {
        if (passed) {
            SelfTest::print("ok   live ending: " + label + "\n");
            return;
        }
        // Counted here by hand, because this path doesn't go through expectString, which is given
        // the counter.
        ++failures;
        std::string text = "FAIL live ending: " + label;
        for (const auto& detail : details) text += "\n     " + detail;
        SelfTest::print(text + "\n");
    }
    void expectNoSends(const std::string& label, const std::vector<std::string>& checks, const Phrases& phrases) {
        auto sends = LiveEndingReplay::liveSends(checks, phrases);
        // The sends found double as the failure details, so a failing replay names the check, its
        // text and the decision.
        expectThat(label, sends.empty(), sends);
    }
    void expectNotSent(const std::string& label, const EndPhraseOutcome& outcome) {
        expectThat(label, !outcome.send, {"got " + outcome.encode()});
    }

    int failures = 0;
};

// "absent" stands for a key that isn't stored, so a missing word can be compared like any other
// text.
std::string storedWord(const MemoryStore& store) { return store.string("commandWord").value_or("absent"); }

MemoryStore storeWith(const std::vector<std::pair<std::string, std::string>>& values) {
    MemoryStore store;
    // The store takes the value first and the key second, the reverse of the pairs.
    for (const auto& [key, value] : values) store.set(DefaultsValue(value), key);
    return store;
}

// Expects the command word "Power" to be set by the caller. The quenny phrases then don't start
// with the command word, so each needs two agreeing checks.
void ownerState(Suite& suite) {
    const Phrases power{"power done", "power send", "Hey Quenny"};
    // Shows that the replay can report a send at all; without it, the checks below that expect no
    // send would also pass if the replay decided nothing.
    auto control = LiveEndingReplay::firstLiveDecision({"see you then. Power send.", "see you then. Power send."}, power);
    suite.expectThat("control: \"Power send.\" sends through the replay", control.starts_with("send"), {control});
    suite.expectNoSends("owner's state (Power, quenny phrases): the 16:18 live checks never send", recording1618(),
                        kQuenny);
    auto first = LiveEndingReplay::firstLiveDecision(recording1618(), kQuenny);
    // Accepts "none" as well as a finish, since both fail to start with "send".
    suite.expectThat("owner's state: the 16:18 recording's first decision is not a send", !first.starts_with("send"),
                     {first});
    for (const auto& ending : kOwnerEndings)
        suite.expectNoSends("owner's state: \"Quenny " + ending + ".\" never sends live", shortChecks(ending), kQuenny);
    // The last argument plays a live check that had already decided on the send phrase, without
    // the words before it. The final text still has to overrule that, because its ending is not
    // the send phrase.
    for (const auto& ending : kOwnerEndings)
        suite.expectNotSent("owner's state: \"Quenny " + ending + ".\" final text never sends, even after a live send",
                            DictationText::process(shortChecks(ending).front(), kQuenny.done, kQuenny.send,
                                                   {kQuenny.send, false, std::nullopt}));
    // The migrated group expects the same text to send at check 1, so this pins the difference the
    // command word makes.
    suite.expectNoSends("owner's state: \"Quenny sand.\" (loose send match) doesn't send", shortChecks("sand"), kQuenny);
}

// The steps build on one store: the first run finds the shared first word of the finish and send
// phrases and saves it, and the later checks read what it left there.
void migration(Suite& suite) {
    auto store = storeWith({{"finishPhrase", "quenny done"}, {"sendPhrase", "quenny send"}, {"wakePhrase", "Hey Quenny"}});
    suite.expect("migration: adopts \"Quenny\"", Settings::migrateCommandWord(store).value_or("none"), "Quenny");
    suite.expect("migration: saves the word", storedWord(store), "Quenny");
    // Migration may add the command word but must leave the three phrases exactly as they were
    // saved.
    suite.expect("migration: phrases unchanged",
                 std::vector<std::string>{store.string("finishPhrase").value_or(""), store.string("sendPhrase").value_or(""),
                                          store.string("wakePhrase").value_or("")},
                 std::vector<std::string>{"quenny done", "quenny send", "Hey Quenny"});
    // The word saved by the first run is what makes this second run return nothing.
    suite.expect("migration: runs once (the word is now saved)", Settings::migrateCommandWord(store).value_or("none"),
                 "none");
    // Puts the stored word into effect and leaves it set on return; the scoped override in
    // replaySelfTest restores the earlier value. If nothing had been saved, the word would become
    // "absent" and the check below would fail.
    CommandWord::override() = storedWord(store);
    suite.expect("migrated: the command word reads Quenny", CommandWord::current(), "Quenny");
}

// Expects the command word "Quenny". Both phrases now start with it and neither begins the other,
// so one check is enough.
void migrated(Suite& suite) {
    // Check 61 is the 56 ordinary checks plus the fifth ending, the first text that closes with
    // "Quenny done."
    suite.expect("migrated: the 16:18 recording finishes", LiveEndingReplay::firstLiveDecision(recording1618(), kQuenny),
                 "finish at check 61: phrase(\"quenny done\", isSend: false)");
    suite.expectNoSends("migrated: the 16:18 live checks never send", recording1618(), kQuenny);
    // The decision reads phrase and not soundAlikeSend: even "sand" is matched as the send phrase
    // itself, which is why one check decides it.
    const std::string sends = "send at check 1: phrase(\"quenny send\", isSend: true)";
    suite.expect("migrated: \"Quenny send.\" sends", LiveEndingReplay::firstLiveDecision(shortChecks("send"), kQuenny),
                 sends);
    suite.expect("migrated: \"Quenny sand.\" sends", LiveEndingReplay::firstLiveDecision(shortChecks("sand"), kQuenny),
                 sends);
    for (const auto& ending : kMigratedEndings)
        suite.expect("migrated: \"Quenny " + ending + ".\" finishes",
                     LiveEndingReplay::firstLiveDecision(shortChecks(ending), kQuenny),
                     "finish at check 1: phrase(\"quenny done\", isSend: false)");
    // Even with the live ending claiming a send, a final text that ends like "done" must not be
    // sent.
    for (const auto& ending : kMigratedEndings)
        suite.expectNotSent("migrated: \"Quenny " + ending + ".\" final text never sends, even after a live send",
                            DictationText::process(shortChecks(ending).front(), kQuenny.done, kQuenny.send,
                                                   {kQuenny.send, false, std::nullopt}));
}

// Covers the stores in which migration has to leave everything alone: a word already chosen,
// phrases that give no common new word, and no phrases at all.
void noMigration(Suite& suite) {
    auto explicitPower = storeWith({{"commandWord", "Power"}, {"finishPhrase", "quenny done"}, {"sendPhrase", "quenny send"}});
    suite.expect("no migration: an explicit \"Power\" is kept",
                 Settings::migrateCommandWord(explicitPower).value_or("none"), "none");
    // Checked as well as the return value, since a run could report nothing and still have changed
    // the store.
    suite.expect("no migration: explicit \"Power\" still saved", storedWord(explicitPower), "Power");
    {
        // Needed because the command word is "Quenny" by now. The inner scope ends right after the
        // replay, so the cases below run with the earlier word again.
        CommandWord::ScopedOverride word{"Power"};
        suite.expectNoSends("explicit Power + quenny phrases: the 16:18 live checks never send", recording1618(), kQuenny);
    }
    struct Case { std::string label, finish, send; };
    const Case cases[] = {
        {"one-word phrases (done / send)", "done", "send"},
        {"an empty finish phrase", "", "quenny send"},
        {"an empty send phrase", "quenny done", ""},
        {"the word Power (Power done / POWER send)", "Power done", "POWER send"},
        {"mismatched first words (quenny done / vexa send)", "quenny done", "vexa send"},
    };
    for (const auto& c : cases) {
        // A fresh store per case, so a word wrongly saved by one can't hide the result of the
        // next. An empty phrase is stored as an empty value here, which differs from the store
        // without any keys at the end.
        auto store = storeWith({{"finishPhrase", c.finish}, {"sendPhrase", c.send}});
        suite.expect("no migration: " + c.label, Settings::migrateCommandWord(store).value_or("none"), "none");
        suite.expect("no migration: " + c.label + " saves no word", storedWord(store), "absent");
    }
    MemoryStore empty;
    suite.expect("no migration: no saved phrases", Settings::migrateCommandWord(empty).value_or("none"), "none");
}

// F1: a dictated remark of two sentences and 22 words with a name in it, then "Speed up" (the
// finish phrase as the final transcript heard it); L1: the live text of its last seven words.
constexpr std::string_view kRemarkF1 =
    "I tried both versions this morning and I have to say the difference is obvious. The new Marta stuff is way "
    "better.";
const std::string kF1 = std::string(kRemarkF1) + " Speed up";
const std::string kL1 = "the new Marta stuff is way better. Quenny done.";

// Checks when the final transcript loses a misheard finish phrase. Spelling can't show that "Speed
// up" was the phrase, so the cut depends on finding the words the live check heard before it.
void finalTexts(Suite& suite) {
    // Each live text closes with "Quenny done.", which one check decides under "Quenny"; under
    // another command word the helper would return its "didn't finish" text instead.
    auto afterLive = [](std::string_view live, std::string_view final) {
        return LiveEndingReplay::finalTextAfterLiveEnding(live, final, kQuenny);
    };
    // Same final text and same live phrase as the next check, but no words before it. The pair
    // shows that those words cause the cut.
    suite.expect("01:33:57 control: without the live words, \"Speed up\" stays",
                 DictationText::process(kF1, kQuenny.done, kQuenny.send, {kQuenny.done, false, std::nullopt}).text, kF1);
    // The live text holds the last seven words of the remark and starts in lower case, so it has
    // to be found inside the longer final text regardless of case. The two words after it are then
    // removed.
    suite.expect("01:33:57: \"Speed up\" after the live words is cut", afterLive(kL1, kF1), std::string(kRemarkF1));
    const std::string client =
        "Once I've gone through it, I'll provide feedback and then we can create a version for the client.";
    suite.expect("11:38:44: \"Speed up\" after the live words is cut", afterLive(client + " Quenny done.", client + " Speed up"),
                 client);
    struct Row { std::string label, live, final, want; };
    // The cut is expected when the live words are found in the final text and are followed by no
    // more than the two words of the phrase. "Speed up" goes but "Speed it up" stays; a differing
    // or missing word, or a single live word, also prevents it. In the "we need to speed up" rows,
    // the words already in the live text stay, and just a second "Speed up" after them is removed.
    const Row rows[] = {
        {"keep: 3 words after the live words are not cut (could be a real word the live check missed)",
         "is way better. Quenny done.", "It is way better. Speed it up.", "It is way better. Speed it up."},
        {"keep: live check missed the last word before the phrase", "the new Marta stuff is way. Quenny done.",
         "The new Marta stuff is way better. Speed up", "The new Marta stuff is way better. Speed up"},
        {"kept: the final dropped the phrase", "we need to speed up. Quenny done.", "Okay, we need to speed up.",
         "Okay, we need to speed up."},
        {"kept: last words that are the live words", "we need to speed up. Quenny done.", "We need to speed up. Speed up",
         "We need to speed up."},
        {"kept: the transcripts differ before the phrase", "stuff is way bitter. Quenny done.", kF1, kF1},
        {"kept: more words after them than a phrase", "is way better. Quenny done.",
         "It is way better. And then I went home.", "It is way better. And then I went home."},
        {"kept: one live word is too little to place it", "Better. Quenny done.", "Better. Speed up", "Better. Speed up"},
        {"exact phrase still cut by spelling", "is way better. Quenny done.", "It is way better. Quenny done.",
         "It is way better."},
    };
    for (const auto& row : rows) suite.expect(row.label, afterLive(row.live, row.final), row.want);
}

// Checks the cut made by spelling, without help from the words before the phrase, and then when a
// live send still counts after the final transcript.
void spelling(Suite& suite) {
    const std::string t = "And by default, the track my speed at the top is not visible either.";
    auto finalWith = [&](const std::string& text, const std::string& livePhrase,
                         std::optional<std::string> liveWords = std::nullopt) {
        return DictationText::process(text, kQuenny.done, kQuenny.send, {livePhrase, false, std::move(liveWords)});
    };
    // The looser of two matchers is shown to miss this text, so the cut checked next must come
    // from somewhere else.
    suite.expect("12:48:11 control: the loose spelling doesn't see \"Quennly done\"",
                 fuzzyEndPhrase(t + " Quennly done", kQuenny.done).value_or("none"), "none");
    // "Quennly" is one added letter away from "quenny", which is close enough for the first word.
    suite.expect("12:48:11: \"Quennly done\" is cut", finalWith(t + " Quennly done", kQuenny.done).text, t);
    auto quennlySend = finalWith(t + " Quennly send", kQuenny.send);
    suite.expect("\"Quennly send\" is cut", quennlySend.text, t);
    // Cutting the phrase and sending are separate results, so both are checked.
    suite.expectThat("\"Quennly send\" sends", quennlySend.send, {"got " + quennlySend.encode()});
    // "Quennily" adds two letters to the six of "quenny", one more than the accepted "Quennly".
    suite.expect("\"Quennily done\" (two letters off a 6-letter word) is not cut",
                 DictationText::soundAlikePhraseAtEnd(t + " Quennily done", kQuenny.done).value_or("none"), "none");
    // The first word is the accepted spelling from above, so the refusal comes from the second
    // word alone.
    suite.expect("\"Quennly gone\" is not cut (gone is no spelling of done)",
                 DictationText::soundAlikePhraseAtEnd(t + " Quennly gone", kQuenny.done).value_or("none"), "none");
    // The live check decided on send, but the final text ends in other words that are neither cut
    // nor explained, so nothing is sent.
    suite.expectNotSent("send phrase left in the text: not sent", finalWith(t + " Spirit Marta.", kQuenny.send));
    // The live words before the phrase are the very end of the final text, so nothing was
    // transcribed in place of the phrase. The live send then stands and no word is cut, unlike the
    // case above where extra words remain.
    auto dropped = finalWith(t, kQuenny.send, "is not visible either.");
    suite.expectThat("send phrase dropped by the final text: sent", dropped.send, {"got " + dropped.encode()});
    suite.expect("send phrase dropped by the final text: text kept", dropped.text, t);
}

}  // namespace

// Runs the groups in a fixed order, because each depends on the command word in effect: the first
// needs "Power", the later ones "Quenny".
bool replaySelfTest() {
    Suite suite;
    {
        CommandWord::ScopedOverride word{"Power"};  // puts the saved override back at the end
        ownerState(suite);
        migration(suite);
        // Set again although migration has just put its stored word in place, so a failed
        // migration doesn't make the following groups fail as well.
        CommandWord::override() = "Quenny";
        migrated(suite);
        noMigration(suite);
        finalTexts(suite);
        spelling(suite);
    }
    // Printed after the inner scope has closed, when the earlier command word is back in place.
    SelfTest::print(suite.failures == 0 ? std::string("ok   live ending: all passed\n")
                                        : "FAIL live ending: " + std::to_string(suite.failures) + " failed\n");
    return suite.failures == 0;
}

}  // namespace quendra::LiveWakePreview

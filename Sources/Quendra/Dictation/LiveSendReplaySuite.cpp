// The live send replay checks: what the final decision does when the live check heard the send
// phrase and the final transcript does not end with it, which stray command-word fragment is cut,
// which sound-alikes of "send" count, the bar's note, when the end of a recording is too quiet and
// when the live sound-alike send fires.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Dictation/LiveEndingReplay.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

namespace quendra::LiveWakePreview {
namespace {

using namespace LiveEndingReplay;
using SelfTest::expectBool;
using SelfTest::expectEqual;
using SelfTest::expectString;

// The description of the final decision after the live check heard `livePhrase` (by default the
// send phrase), with the done phrase "power done".
std::string decided(const std::string& text, const std::string& send = "power send",
                    const std::optional<std::string>& livePhrase = "power send", bool alone = false,
                    const std::optional<std::string>& liveWords = std::nullopt) {
    // The braces pack what the live check reported: its phrase, whether that phrase was said
    // alone, and its words. A `livePhrase` of nullopt means the live check heard no phrase, so the
    // final text has to decide by itself.
    return describe(DictationText::process(text, "power done", send, {livePhrase, alone, liveWords}));
}

// The description without its via.
std::string withoutVia(const std::string& description) {
    // Cuts at the first bar and keeps the space after it, so "live | sent true | See you." becomes
    // " sent true | See you." and expected texts must start with that space. A description without
    // a bar gives an empty text, which fails against such a text.
    auto bar = description.find('|');
    return bar == std::string::npos ? std::string() : description.substr(bar + 1);
}

void expectContains(const std::string& label, const std::string& got, const std::string& part, int& failures) {
    // On a match the text is compared with itself and passes. Otherwise the wanted side is the
    // part between ellipses, which can't equal `got` because `got` lacks the part, so the check
    // fails and its report shows what was looked for.
    expectString(label, got, got.find(part) != std::string::npos ? got : "… " + part + " …", failures);
}

// The rows are decided while the arrays are being built, so the "Power" override has to be in
// force before this is called; liveSendReplayTest holds it.
void finalAfterLiveSend(int& failures) {
    const std::string matrix = "Let's look at the matrix Power is under";
    struct Row { std::string label, got, want; };
    // Each wanted text reads "via | sent | remaining text". The same final "Centre." goes both
    // ways: with `alone` true it is taken for the misheard phrase, so it sends and leaves no text,
    // and with `alone` false it stays as words and isn't sent. The eight-word matrix sentence
    // isn't sent even with `alone` true. "See you then." sends only when the live words "Okay. See
    // you then." are passed along; without them the decision holds the send back and keeps the
    // text.
    const Row rows[] = {
        {"live send mismatch: the owner's case is not sent, the stray \"Power is under\" cut", decided(matrix),
         "live-contradicted | sent false | Let's look at the matrix"},
        {"live send mismatch: the stray fragment cut with its punctuation", decided("Let's look at the matrix. Power is under."),
         "live-contradicted | sent false | Let's look at the matrix."},
        {"live send mismatch: a send phrase without \"power\" (\"send it\"), nothing cut",
         decided("Make a copy of the sheet and they send us", "send it", "send it"),
         "live-contradicted | sent false | Make a copy of the sheet and they send us"},
        {"send alone after wake: final \"Centre.\" sends what's typed, pastes nothing",
         decided("Centre.", "power send", "power send", true), "live | sent true | "},
        {"send alone after wake: final \"fan\" sends what's typed, pastes nothing", decided("fan", "power send", "power send", true),
         "live | sent true | "},
        {"send alone after wake: final \"Power fan.\" sends, pastes nothing",
         decided("Power fan.", "power send", "power send", true), "live | sent true | "},
        {"send alone after wake: 4+ final words stay not sent", decided(matrix, "power send", "power send", true),
         "live-contradicted | sent false | Let's look at the matrix"},
        {"send alone after wake: not alone, \"Centre.\" left in the text is not sent", decided("Centre."),
         "live | sent false | Centre."},
        {"live send mismatch: a final \"power send\" still sends", decided("See you then, power send."),
         "final | sent true | See you then"},
        {"live send mismatch: final text that dropped the phrase still sends",
         decided("See you then.", "power send", "power send", false, "Okay. See you then."), "live | sent true | See you then."},
        {"live send mismatch: dropped can't be told from left in without the live words: not sent", decided("See you then."),
         "live | sent false | See you then."},
        {"live send heard, final \"Power Central.\": sent, cut (the owner's tail)",
         decided("And the rest of the notes, etc., etc. Power Central."),
         "live | sent true | And the rest of the notes, etc., etc."},
        {"live send heard, final \"Power, Central\": sent", decided("See you at three, Power, Central"),
         "live | sent true | See you at three"},
        {"no live phrase: a final \"Power Central\" is just words",
         decided("See you at three. Power Central.", "power send", std::nullopt),
         "none | sent false | See you at three. Power Central."},
    };
    for (const auto& row : rows) expectString(row.label, row.got, row.want, failures);
    // Each word stands in for "send" after an exact "Power". The via is left out of the
    // comparison, so these rows fix only that the text is sent and that "See you at three." keeps
    // its full stop once the two last words are cut.
    for (const char* heard : {"Centre", "central", "sand", "Sent", "said", "sense", "cent", "scent", "sin", "sun"})
        expectString("live send heard, final \"Power " + std::string(heard) + ".\": sent",
                     withoutVia(decided("See you at three. Power " + std::string(heard) + ".")),
                     " sent true | See you at three.", failures);
    struct NotSent { std::string label, got; };
    // Only the refusal to send is checked here; the via and the remaining text may differ from row
    // to row. The "Fix the Power Central heating." row shows that a sound-alike must be the last
    // words, and the finish-phrase rows show that a live phrase other than the send phrase gives a
    // sound-alike no weight.
    const NotSent notSent[] = {
        {"send alone after wake: live heard the finish phrase alone, nothing sent", decided("fan", "power send", "power done", true)},
        {"live heard the finish phrase: \"Power Central\" doesn't send",
         decided("See you at three. Power Central.", "power send", "power done")},
        {"live send heard, \"Fix the Power Central heating.\" (not the last words): not sent",
         decided("Fix the Power Central heating.")},
        {"live send heard, \"Power is under\" isn't a sound-alike: still not sent", decided(matrix)},
        {"live \"send it\", final \"…they send an email.\": not sent",
         decided("Once they download or if they send your email, they send an email.", "send it", "send it")},
    };
    for (const auto& row : notSent) expectContains(row.label, row.got, "sent false", failures);
}

void strayFragments(int& failures) {
    // Four words follow "power" here ("is under the desk"), one over the limit, so the text comes
    // back unchanged. A looser limit would eat the ends of real sentences.
    expectString("live send mismatch: \"power\" with more than 3 words after it is kept (the strays are cut, not sentences)",
                 DictationText::cutCommandTail("We checked the matrix power is under the desk"),
                 "We checked the matrix power is under the desk", failures);
    // Three words after "power" are still a stray. The comma before the fragment goes with it,
    // while the full stop in the next check stays, since it ends the sentence that is kept.
    expectString("live send mismatch: \"power\" plus 3 words cut", DictationText::cutCommandTail("We checked it, power is under it"),
                 "We checked it", failures);
    expectString("live send mismatch: \"power\" alone at the end cut", DictationText::cutCommandTail("We checked it. Power."),
                 "We checked it.", failures);
}

// soundAlikeSendAtEnd gives the text before the misheard phrase, or nullopt when the ending
// doesn't count as one.
void soundAlikeSendAtTheEnd(int& failures) {
    struct Row { std::string label, text, send; std::optional<std::string> want; };
    // Only the word "send" may be misheard; the others must match. With the phrase "power send
    // it", "Power central it." leaves "All done.", while "Power central at." fails on "at" and
    // "Tower Central" fails on "Tower".
    const Row rows[] = {
        {"a sound-alike needs \"power\" too", "then they sand", "power send", std::nullopt},
        {"the sound-alikes are for the word \"send\" only", "Okay. Tower Central.", "power send", std::nullopt},
        {"a send phrase without \"power\" gets no sound-alikes", "they sand it", "send it", std::nullopt},
        {"a longer \"power\" send phrase: only \"send\" may be misheard", "All done. Power central it.", "power send it",
         "All done."},
        {"a longer \"power\" send phrase: its other words must be exact", "All done. Power central at.", "power send it",
         std::nullopt},
    };
    // The optionals are compared as they are, so no match (nullopt) stays distinct from a match
    // with no text before it.
    for (const auto& row : rows) expectEqual(row.label, DictationText::soundAlikeSendAtEnd(row.text, row.send), row.want, failures);
}

void notesAndQuietEnds(int& failures) {
    // The quiet note takes precedence and leaves the phrase out; the other note quotes the phrase
    // it was given, whatever its words.
    expectString("live send mismatch: quiet audio note", DictationText::contradictedSendNotice("power send", true),
                 "Please speak a little louder", failures);
    expectString("live send mismatch: other note", DictationText::contradictedSendNotice("power send", false),
                 "Didn't catch \"power send\": not sent", failures);
    expectString("live send mismatch: other note uses the phrase as set",
                 DictationText::contradictedSendNotice("we done post", false), "Didn't catch \"we done post\": not sent",
                 failures);
    // Puts the parts end to end in one signal, so a loud stretch followed by quiet ones can be
    // built from single tones.
    auto joined = [](std::initializer_list<std::vector<float>> parts) {
        std::vector<float> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Row { std::string label; std::vector<float> signal; bool quiet; };
    // The first signal is 5 s at -24 dB, then ends at -59 and -45 dB, at least 21 dB lower, and
    // counts as quiet; an end only 2 dB lower doesn't. The two short signals hold one level
    // throughout, so no drop can be measured and the level itself must decide: -45 dB is quiet,
    // -24 dB isn't.
    const Row rows[] = {
        {"live send mismatch: the owner's levels (speech -24 dB, end -59/-45 dB) are too quiet",
         joined({testTone(-24, 5), testTone(-59, 1), testTone(-45, 1)}), true},
        {"live send mismatch: an end as loud as the speech isn't quiet", joined({testTone(-24, 5), testTone(-26, 2)}), false},
        {"live send mismatch: a short dictation said quietly is too quiet", testTone(-45, 2), true},
        {"live send mismatch: a short dictation at a normal level isn't quiet", testTone(-24, 2), false},
    };
    // The rate passed here has to match the rate testTone produces, or the lengths in the rows
    // would no longer be in seconds.
    for (const auto& row : rows) expectBool(row.label, DictationText::endedQuietly(row.signal, 16000), row.quiet, failures);
}

void liveSoundAlikeSend(int& failures) {
    // Repeats one transcript, the smallest input that can confirm a sound-alike.
    auto twice = [](const std::string& text) { return std::vector<std::string>{text, text}; };
    struct Row { std::string label; std::vector<std::string> checks; std::string want; };
    // The trace has one entry per check, joined by " / ", with "-" where nothing fires. A
    // sound-alike heard at the end of check 1 fires at check 2 if it is still there, hence "- /
    // power of sand". In the last row check 2 adds "and more", so the phrase ending check 3 is a
    // first hearing again and all three entries stay "-".
    const Row rows[] = {
        {"sound-alike send: \"I think it's good. Power of sand.\" on 2 checks", twice("I think it's good. Power of sand."),
         "- / power of sand"},
        {"sound-alike send: \"the power of sand\" at the end, 2 checks", twice("continue with the build, the power of sand"),
         "- / power of sand"},
        {"sound-alike send: \"power and send\", 2 checks", twice("Check my last dictation. Power and send."),
         "- / power and send"},
        {"sound-alike send: so this path leaves \"tower send\" to it", twice("All good. Tower send."), "- / -"},
        {"sound-alike send: one check is not enough", {"I think it's good. Power of sand."}, "-"},
        {"sound-alike send: the exact phrase is LiveEndPhrase's (1 check), not this", twice("All good. Power send."),
         "- / -"},
        {"sound-alike send: \"the power of sand is…\" with words after it doesn't fire",
         {"we know the power of sand", "we know the power of sand is great for glass",
          "we know the power of sand is great for glass"},
         "- / - / -"},
        {"sound-alike send: new words between the checks start over",
         {"Hi. Power of sand.", "Hi. Power of sand and more", "Hi. Power of sand and more. Power of sand."}, "- / - / -"},
    };
    for (const auto& row : rows) expectString(row.label, soundAlikeSendTrace(row.checks), row.want, failures);
    // The match carries the phrase as configured, not as heard, so "Tower send" yields "power
    // send". "nil" stands for no match, which lets the text comparison report it.
    auto exact = endPhraseMatch("All good. Tower send.", {"power send"});
    expectString("sound-alike send: \"tower send\" is already the exact path's (endPhrase, 1 check)",
                 exact ? exact->phrase : "nil", "power send", failures);
    // These endings must never send. The check below first proves that the naive rule would fire
    // on every one of them; without that, the refusals that follow could pass on texts that tempt
    // no rule at all.
    const std::vector<std::string> negatives{"they send an email", "then they sand", "Okay. Tower Central."};
    expectBool("sound-alike send RED: the naive rule fires on every negative", allEndInSendWord(negatives), true, failures);
    // Three equal checks are one more than a real sound-alike needs, so repetition alone is shown
    // not to trigger a send.
    for (const auto& text : negatives)
        expectString("sound-alike send: \"" + text + "\" never sends", soundAlikeSendTrace({text, text, text}),
                     "- / - / -", failures);
    // The same proof for the mid-sentence row above: at the moment of a check the sentence may
    // break off right after "sand", and the naive rule would send it there.
    expectBool("sound-alike send RED: naive fires on \"the power of sand\" mid-sentence", endsInSendWord("the power of sand"),
               true, failures);
}

}  // namespace

// Adds to `failures` without resetting it, so a caller can sum several suites. The groups all run
// even after a failure, and the override lasts until return because their phrases are written with
// "power".
void liveSendReplayTest(int& failures) {
    CommandWord::ScopedOverride word{"Power"};
    finalAfterLiveSend(failures);
    strayFragments(failures);
    soundAlikeSendAtTheEnd(failures);
    notesAndQuietEnds(failures);
    liveSoundAlikeSend(failures);
}

}  // namespace quendra::LiveWakePreview

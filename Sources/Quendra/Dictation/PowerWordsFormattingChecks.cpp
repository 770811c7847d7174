// The formatting cases of the spoken formatting suite: the vocabulary, smart quotes, recognizer
// punctuation and capitals, bare words, texts with "power" or "tower" that hold no command, and a
// single word before the command word.
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"

#include <vector>

#include "Platform/Foundation/NameTagger.hpp"

namespace quendra::PowerWords {
namespace {

// The fields are positional: the first turns double quotes curly, the second lets phrases work
// without the command word. Each of these two sets flips one flag of `plainOptions`, so a failing
// row points at that flag alone.
const Options smart{true, false};
const Options bare{false, true};

// One phrase tried twice. `alone` is the whole dictation, so `aloneWant` is the bare mark with no
// spaces; `within` has neighbours, so `withinWant` also pins the spacing and the next capital.
struct VocabularyRow {
    const char* name;
    const char* alone;
    const char* aloneWant;
    const char* within;
    const char* withinWant;
};

// How each phrase attaches to its neighbours, and when the next word gets a capital.
const std::vector<VocabularyRow>& vocabularyRows() {
    static const std::vector<VocabularyRow> rows = {
        {"new line", "Power new line", "\n", "Dear Ivo power new line thanks for the notes", "Dear Ivo\nthanks for the notes"},
        {"next line", "Power next line", "\n", "one power next line two", "one\ntwo"},
        {"new paragraph", "Power new paragraph", "\n\n", "see you then power new paragraph Best Ned", "see you then\n\nBest Ned"},
        {"comma", "Power comma", ",", "send it to Ned Power comma then call me", "send it to Ned, then call me"},
        {"period", "Power period", ".", "that's all power period see you", "that's all. See you"},
        {"full stop", "Power full stop", ".", "done power full stop next", "done. Next"},
        {"question mark", "Power question mark", "?", "are you in power question mark let me know", "are you in? Let me know"},
        {"exclamation mark", "Power exclamation mark", "!", "great power exclamation mark thanks", "great! Thanks"},
        {"exclamation point", "Power exclamation point", "!", "wow power exclamation point ok", "wow! Ok"},
        {"colon", "Power colon", ":", "note power colon bring snacks", "note: bring snacks"},
        {"semicolon", "Power semicolon", ";", "it rained power semicolon we stayed", "it rained; we stayed"},
        {"open/close bracket", "Power open bracket", "(", "see power open bracket page two power close bracket", "see (page two)"},
        {"close bracket", "Power close bracket", ")", "page two power close bracket then", "page two) then"},
        {"brackets (default round)", "Power brackets", "(", "see power brackets page two power brackets for more", "see (page two) for more"},
        {"open/close parenthesis", "Power open parenthesis", "(", "see power open parenthesis b power close parenthesis c", "see (b) c"},
        {"square brackets", "Power square brackets", "[", "item power open square bracket one power close square bracket", "item [one]"},
        {"curly brackets", "Power curly brackets", "{", "power curly brackets x power curly brackets", "{x}"},
        {"braces", "Power open brace", "{", "x power braces y power braces", "x {y}"},
        {"angle brackets", "Power angle brackets", "<", "power angle brackets tag power angle brackets", "<tag>"},
        {"open/close quote (smart quotes off)", "Power open quote", "\"", "he said power open quote hello power close quote", "he said \"hello\""},
        {"quote / end quote", "Power quote", "\"", "power quote yes power end quote", "\"yes\""},
        {"quotes (default double)", "Power quotes", "\"", "he said power quotes hi power quotes ok", "he said \"hi\" ok"},
        {"straight quotes", "Power straight quotes", "\"", "power straight quotes x power straight quotes", "\"x\""},
        {"curly quotes", "Power curly quotes", "\u201C", "power curly quotes x power curly quotes", "\u201Cx\u201D"},
        {"single quotes", "Power single quotes", "\u2018", "power single quotes x power single quotes", "\u2018x\u2019"},
        {"hyphen", "Power hyphen", "-", "well power hyphen known", "well-known"},
        {"dash between words", "Power dash", "\u2013", "wait power dash really", "wait \u2013 really"},
        {"dash between numbers", "Power en dash", "\u2013", "pages 1 power dash 5", "pages 1\u20135"},
        {"em dash", "Power em dash", "\u2014", "wait power em dash really", "wait\u2014really"},
        {"ellipsis", "Power ellipsis", "...", "well power ellipsis maybe", "well... maybe"},
        {"dot dot dot", "Power dot dot dot", "...", "so power dot dot dot yes", "so... yes"},
        {"at sign", "Power at sign", "@", "ned power at sign example.com", "ned@example.com"},
        {"hashtag", "Power hashtag", "#", "follow power hashtag speed", "follow #speed"},
        {"pound sign", "Power pound sign", "#", "press power pound sign 5", "press #5"},
        {"all caps", "Power all caps", "", "call power all caps nasa now", "call NASA now"},
        {"caps on / caps off", "Power caps on", "", "power caps on the big apple power caps off is fun", "The Big Apple is fun"},
    };
    return rows;
}

// Rows arrive as a braced list that lives until the call ends, so nothing here may keep a
// reference to them. A `want` of "unchanged" is the marker returned by `rendered`, not text that
// is expected in the dictation.
void cases(const std::vector<TextCase>& rows, const Options& options, int& failures) {
    for (const TextCase& row : rows) expectText(row.name, rendered(row.input, options), row.want, failures);
}

// One check per text, named by the prefix and the quoted text, each expecting "unchanged".
void untouched(const std::string& prefix, const std::vector<const char*>& texts, const Options& options,
               int& failures) {
    // This is stricter than comparing with the input: if `apply` returned a result identical to
    // the input, `rendered` would give that text, not "unchanged", and the check would fail.
    for (const char* text : texts)
        expectText(prefix + " \"" + text + "\"", rendered(text, options), "unchanged", failures);
}

void vocabularyChecks(int& failures) {
    for (const VocabularyRow& row : vocabularyRows()) {
        // The suffix keeps the two checks of one row apart in the printed lines.
        expectText(std::string(row.name) + ", on its own", rendered(row.alone, plainOptions), row.aloneWant, failures);
        // For example, "that's all power period see you" must become "that's all. See you": no
        // space before the mark, one after it, and a capital because a sentence ended. A comma or
        // colon leaves the next word in lower case.
        expectText(std::string(row.name) + ", mid-sentence", rendered(row.within, plainOptions), row.withinWant, failures);
    }
}

void smartQuoteChecks(int& failures) {
    // The flag changes only the general double-quote phrases; straight and single quotes look the
    // same either way. Direction comes from the phrase when it names one, so "Power close quote"
    // closes even with nothing open, whereas plain "quotes" opens the first time and closes the
    // second.
    cases({
        {"open/close quote, smart quotes on", "he said power open quote hello power close quote", "he said \u201Chello\u201D"},
        {"quotes, smart quotes on", "power quotes hi power quotes", "\u201Chi\u201D"},
        {"close quote on its own, smart quotes on", "Power close quote", "\u201D"},
        {"straight quotes stay straight with smart quotes on", "power straight quotes x power straight quotes", "\"x\""},
        {"single quotes are the same with smart quotes on", "power single quotes x power single quotes", "\u2018x\u2019"},
    }, smart, failures);
}

void recognizerPunctuationChecks(int& failures) {
    cases({
        {"ASR commas around it", "Send it to Ned, power comma, then call me.", "Send it to Ned, then call me."},
        {"\"Power, comma.\" on its own", "Power, comma.", ","},
        {"\"power Comma\"", "send it to Ned power Comma then call me", "send it to Ned, then call me"},
        {"\"PowerComma\" as one word", "send it to Ned PowerComma then call me", "send it to Ned, then call me"},
        {"ASR full stop before a new line is kept", "Dear Ivo. Power, new line. Thanks", "Dear Ivo.\nThanks"},
        {"ASR comma before an open quote is kept", "He said, power open quote, hello", "He said, \"hello"},
        {"in a quoted sentence", "She told me to say power period", "She told me to say."},
        {"two in a row", "yes power comma power new line no", "yes,\nno"},
        {"owner's case: lowercase after Power comma", "Let's try something. Power, comma. Let's try something else.",
         "Let's try something, let's try something else."},
        {"owner's case: lowercase after Power dash", "This is pretty cool. Power dash. Wow, it's working.",
         "This is pretty cool \u2013 wow, it's working."},
        {"a name after Power comma keeps its capital", "I called. Power comma. Vesna answered.", "I called, Vesna answered."},
        {"\"I'm\" after Power colon keeps its capital", "One thing. Power colon. I'm in.", "One thing: I'm in."},
        {"an acronym after Power comma keeps its capitals", "We asked. Power comma. NASA said no.", "We asked, NASA said no."},
        {"no sentence start after Power comma: as said", "send it to Ned Power comma Then call me", "send it to Ned, Then call me"},
        {"unclosed Power brackets mid-sentence stays as said",
         "Frankly, I don't think we even need to say open brackets or open quotes or end them. Just using power "
         "brackets. I think it's intelligent enough to handle that, as you can see by my previous dictation.",
         "unchanged"},
        {"unclosed Power quotes stays as said, other Power words still work", "yes power comma I just say power quotes",
         "yes, I just say power quotes"},
        {"third generic opener with no partner stays as said", "say power brackets x power brackets y power brackets",
         "say (x) y power brackets"},
        {"explicit open bracket never closed still opens", "see power open bracket page two", "see (page two"},
    }, plainOptions, failures);
}

void bareWordChecks(int& failures) {
    // The same spacing and capital rules must hold without the command word. One sample has both
    // sides of the choice: "Comma" and "question mark" turn into marks, while "a colon here"
    // remains ordinary words.
    cases({
        {"bare: comma", "send it to Ned comma then call me", "send it to Ned, then call me"},
        {"bare: ASR capital Comma", "send it to Ned Comma then call me", "send it to Ned, then call me"},
        {"bare: new line", "Dear Ivo new line thanks for the notes", "Dear Ivo\nthanks for the notes"},
        {"bare: new paragraph", "see you then new paragraph Best Ned", "see you then\n\nBest Ned"},
        {"bare: question mark", "are you in question mark let me know", "are you in? Let me know"},
        {"bare: exclamation mark", "great exclamation mark thanks", "great! Thanks"},
        {"bare: the --test sentence", "Send it to Ned Comma then call me question mark. We use a colon here.",
         "Send it to Ned, then call me? We use a colon here."},
        {"bare: Power words still work", "send it to Ned power comma then call me", "send it to Ned, then call me"},
    }, bare, failures);
    // This repeats the first bare sample with the flag off, which shows that the flag, not the
    // wording, is what turns "comma" into a mark.
    cases({{"bare off (the default): comma stays a word", "send it to Ned comma then call me", "unchanged"}}, plainOptions,
          failures);
    // Even with the flag on, a phrase used as a noun stays, as in "a new line of products" or "my
    // question mark key". Bare "period" and "colon" stay too, although "power period" and "power
    // colon" act in the vocabulary rows. A change that loosens bare matching should be held
    // against this list.
    untouched("bare: unchanged:",
              {"We need a new line of products.", "put a comma there", "I just tried the new line feature",
               "the trial period ended", "that's all period see you", "note colon bring snacks", "the power comma",
               "my question mark key is stuck", "commas are odd"},
              bare, failures);
}

void powerWithoutCommandChecks(int& failures) {
    // The command word counts only directly before a phrase, so "Turn the power off, period."
    // holds no command. "The power period ended" and "a power dash" show that a one-word phrase
    // after an article is read as a noun, and "power commas" that a plural is no phrase. "Power
    // delete that" with more words after it is not an action either.
    untouched("unchanged:",
              {"the power went out, comma by comma", "the power of the period", "The power period ended at noon.",
               "Turn the power off, period.", "We need more power, period.", "a solar power dashboard",
               "power commas are odd", "Power to the people", "We need a new line of products.",
               "Start a new paragraph after the intro.", "power of attorney", "I want to delete that file",
               "Power delete that and the rest stays", "make a power dash for the door"},
              plainOptions, failures);
}

void towerChecks(int& failures) {
    // Kept in a variable because the next two checks look at the same result from different sides.
    std::string owner = rendered("Dear Ivo Tower New Line", plainOptions);
    // This check is needed beside the comparison that follows: if neither wording were recognized,
    // both would render as "unchanged" and compare equal. Finding a line feed rules that out.
    expectFlag("tower: owner's case \"Dear Ivo Tower New Line\" is a break", owner.find('\n') != std::string::npos,
               true, failures);
    // The expected value is computed instead of written out, so the sound-alike has to follow
    // whatever the real command word does with the same phrase.
    expectText("tower: owner's case same as \"Power New Line\"", owner, rendered("Dear Ivo Power New Line", plainOptions),
               failures);
    // Only the command word may be misheard, not the phrase after it: "New Lane" does not count as
    // "New Line".
    cases({
        {"tower: \"Tower New Lane\" is not a phrase", "Dear Ivo Tower New Lane", "unchanged"},
        {"tower: new line mid-sentence", "Dear Ivo tower new line thanks for the notes", "Dear Ivo\nthanks for the notes"},
        {"tower: comma with ASR punctuation", "Send it to Ned, Tower, comma, then call me.", "Send it to Ned, then call me."},
        {"tower: period", "that's all tower period see you", "that's all. See you"},
    }, plainOptions, failures);
    // The sound-alike is held to tighter rules than the real word. "The tower new line" stays,
    // although "the power new line" makes a break in `wordBeforeCommandChecks`, and "TowerComma"
    // stays although "PowerComma" becomes a comma.
    untouched("tower: unchanged:",
              {"Tower Bridge is closed", "the tower comma", "the tower new line", "a tower period", "my tower new line",
               "We climbed the tower.", "the Eiffel Tower", "an hour period", "TowerComma", "tower of London"},
              plainOptions, failures);
}

void wordBeforeCommandChecks(int& failures) {
    // After "the", "this" or "that" the length of the phrase decides. "The power new line" has a
    // two-word phrase and still acts, while "that power period ended" has a one-word phrase and is
    // left as ordinary speech.
    cases({
        {"\"that power new paragraph\" is a break",
         "let me know your thoughts on that power new paragraph I think that's good",
         "let me know your thoughts on that\n\nI think that's good"},
        {"\"the power new line\" is a break", "send me the power new line thanks", "send me the\nthanks"},
        {"\"this power question mark\" is a mark", "is it this power question mark", "is it this?"},
        {"\"that power period\" stays plain (one-word phrase)", "check that power period ended", "unchanged"},
    }, plainOptions, failures);
}

// The people the samples name. Linux has no name recognizer (the platform's tagger knows
// none), so the suite stands one in, as it stands in for the language model.
const foundation::NameTagger& sampleNames() {
    // The lambda fills the list once, on the first call, and the result is const from then on, so
    // every sample sees the same names.
    static const foundation::ListNameTagger names = [] {
        foundation::ListNameTagger list;
        // A sample that needs a name to keep its capital after a command depends on this list, as
        // "Power comma. Vesna answered." does. A new name in such a row has to be added here as
        // well.
        for (const char* name : {"Ned", "Ivo", "Vesna"}) list.add(name, foundation::NameKind::personalName);
        return list;
    }();
    return names;
}

}  // namespace

// Defined outside the unnamed namespace because the live preview suite calls it too, to compare
// the final text of its samples.
std::string rendered(std::string_view text, const Options& options) {
    auto formatted = apply(text, options, sampleNames());
    // The test is on whether there is a result, not on whether it is empty. "Power caps on" alone
    // formats to an empty text and must come back as "", not as "unchanged".
    return formatted ? joinLines(*formatted) : "unchanged";
}

// The groups share the one counter, and nothing here returns early, so a failure in one group does
// not keep the later ones from running. Their order sets the order of the check lines.
void formattingChecks(int& failures) {
    vocabularyChecks(failures);
    smartQuoteChecks(failures);
    recognizerPunctuationChecks(failures);
    bareWordChecks(failures);
    powerWithoutCommandChecks(failures);
    towerChecks(failures);
    wordBeforeCommandChecks(failures);
}

}  // namespace quendra::PowerWords

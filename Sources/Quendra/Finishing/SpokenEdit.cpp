// Spoken edit instructions: a dictation about selected text ("make this shorter") has the model
// rewrite the selection instead of being pasted. An instruction that keeps the content is held
// to the selection's facts.
#include <array>
#include <chrono>
#include <map>
#include <set>

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/CleanerEngine.hpp"
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/FirstWithin.hpp"
#include "Sources/Quendra/Finishing/ModelOutputRepairs.hpp"

namespace quendra {
namespace {

// Words skipped before the verb is looked for: "can you please make this shorter" is judged by
// "make". The array size must match the list, since a larger one would add empty entries.
constexpr std::array<std::string_view, 15> editFillers{"okay", "ok",    "so",  "um",  "uh",  "please", "can", "could",
                                                       "would", "will", "you", "now", "hey", "just",   "and"};

// Verbs that mark a dictation as an instruction when they come first after the fillers. Words are
// compared whole and in lower case, so an entry must be lower case and "making" does not match
// "make".
const std::set<std::string, std::less<>>& editVerbs() {
    static const std::set<std::string, std::less<>> verbs{
        "make",     "rewrite",   "rephrase",   "reword",    "translate", "turn",      "fix",      "shorten",
        "lengthen", "expand",    "summarize",  "summarise", "change",    "convert",   "format",   "reformat",
        "add",      "remove",    "delete",     "simplify",  "correct",   "polish",    "improve",  "clean",
        "tidy",     "capitalize", "capitalise", "uppercase", "lowercase", "sort",     "reorder",  "split",
        "combine",  "merge",     "replace",    "swap",      "condense",  "edit",      "put",      "write",
        "restructure", "proofread", "trim",    "tighten",   "cut",       "use",       "bold",     "number"};
    return verbs;
}

bool isFiller(std::string_view word) {
    for (auto filler : editFillers)
        if (word == filler) return true;
    return false;
}

// Lower-case words split at every character that is neither a letter nor an apostrophe.
std::vector<std::string> instructionWords(std::string_view dictation) {
    // Digits and hyphens split words as blanks do: "re-write 2 lines" gives "re", "write",
    // "lines". The word tables in this file are looked up with these pieces, so an entry with a
    // blank, digit or hyphen could not match.
    std::vector<std::string> words;
    std::u32string current;
    for (char32_t c : unicode::codePoints(unicode::lowercased(dictation))) {
        if (unicode::isLetter(c) || c == U'\'') {
            current += c;
        } else if (!current.empty()) {
            words.push_back(unicode::utf8(current));
            current.clear();
        }
    }
    // The last word has no separator after it; without this "make it shorter" would lose
    // "shorter".
    if (!current.empty()) words.push_back(unicode::utf8(current));
    return words;
}

std::string trimmedEnds(std::string_view text) { return unicode::trimmedWhitespace(text); }

// What an instruction's words ask of the selection's facts. An instruction with none of these
// words keeps the content: every check holds. Several such words each take their checks away.
const std::map<std::string, Cleaner::EditChecks, std::less<>>& checksOfWords() {
    using Checks = Cleaner::EditChecks;
    constexpr Checks translation{true, true, true, true};     // the digits, names and addresses stay
    constexpr Checks addition{true, true, true, false};       // nothing lost; nothing new the instruction does not name
    // Differs from `addition` in allowing facts of the selection to go, as a removal or a summary
    // must.
    constexpr Checks change{true, false, true, false};        // something goes: nothing new the instruction does not name
    constexpr Checks newText{false, false, false, false};     // a reply or a continuation: no check
    // "translate" must stay in this table: `editChecks` fetches it with at(), which throws for a
    // missing key, when an instruction names a language.
    static const std::map<std::string, Checks, std::less<>> checks{
        {"translate", translation}, {"translation", translation},
        {"add", addition},          {"insert", addition},       {"append", addition},    {"expand", addition},
        {"lengthen", addition},     {"longer", addition},       {"elaborate", addition},
        {"replace", change},        {"swap", change},           {"change", change},      {"update", change},
        {"remove", change},         {"delete", change},         {"drop", change},        {"summarize", change},
        {"summarise", change},      {"summary", change},
        {"write", newText},         {"answer", newText},        {"reply", newText},      {"respond", newText},
        {"continue", newText}};
    return checks;
}

// Languages an instruction may ask for ("in French", "into German").
const std::set<std::string, std::less<>>& languageNames() {
    // A name counts after "in", "into" or "to" and not elsewhere, so "fix the French quote" is no
    // translation.
    static const std::set<std::string, std::less<>> names{
        "english", "french",  "german",  "spanish", "italian",  "portuguese", "dutch",   "polish",
        "russian", "ukrainian", "czech", "swedish", "norwegian", "danish",    "finnish", "greek",
        "turkish", "arabic",  "hebrew",  "hindi",   "chinese",  "japanese",   "korean",  "vietnamese"};
    return names;
}

// Words that ask for a list ("make this a list", "as bullet points", "number the steps").
const std::set<std::string, std::less<>>& listWords() {
    // A match anywhere in the instruction counts, so "sort the list" also lets an answer with list
    // lines through.
    static const std::set<std::string, std::less<>> words{"list",   "lists",    "listed",  "bullet",   "bullets",
                                                          "bulleted", "itemize", "itemise", "numbered", "number",
                                                          "checklist", "points"};
    return words;
}

// Whether an instruction asks for a shorter text ("make it shorter", "condense this").
bool asksForShorter(std::string_view instruction) {
    // Separate from the fact checks: "shorter" has no entry in `checksOfWords`, so the facts must
    // all stay, while "summarize" is in both and may drop some.
    static const std::set<std::string, std::less<>> words{"shorter", "shorten", "condense", "trim", "tighten",
                                                          "briefer", "concise", "summarize", "summarise"};
    for (const auto& word : instructionWords(instruction))
        if (words.count(word)) return true;
    return false;
}

// A line that opens with a list mark: "- ", "* ", a bullet, "1. " or "1) ".
bool hasListLines(std::string_view text) {
    // (?m) lets ^ match at every line, so one list line anywhere is enough. White space must
    // follow the mark, which keeps a line that opens with "3.5 percent" from counting.
    static const auto listLine = naturallanguage::Regex::compile("(?m)^\\s*(?:[-*\u2022]|\\d+[.)])\\s+\\S");
    return naturallanguage::search(listLine, text);
}

// What an edit's reply comes to, each verdict noted in `call`.
EditResult editOutcome(const std::optional<ModelReply>& reply, const std::string& selection,
                       std::string_view instruction, ModelCallTrace& call) {
    // No reply at all means the time limit passed; a call that failed in time arrives as a
    // `PieceError` instead.
    if (!reply) {
        call.failure = "timed out after " + Cleaner::secondsText(Cleaner::editSeconds) + " s";
        return {std::nullopt, call.failure};
    }
    if (const auto* error = std::get_if<PieceError>(&*reply)) {
        call.failure = error->description;
        return {std::nullopt, error->description};
    }
    const auto& response = std::get<foundationmodels::Response>(*reply);
    call.response = response;
    // An answer that hit the token bound may stop in mid-sentence, and pasting it over the
    // selection would lose the rest, so it is refused whole.
    if (response.reachedMaximumTokens) {
        std::string why = "refused: answer over " + std::to_string(call.bound.value_or(0)) + " tokens";
        call.verdicts.push_back("token bound: " + why);
        return {std::nullopt, why};
    }
    // Used twice: the default checks let the tidying strip commentary, and later they set what the
    // fact guard looks for.
    const Cleaner::EditChecks checks = Cleaner::editChecks(instruction);
    std::string tidied = Cleaner::tidyEditAnswer(response.content, selection, checks == Cleaner::EditChecks{});
    // Noted when the tidying changed more than the outer white space; line breaks become " / " so
    // the verdict stays on one line.
    if (tidied != unicode::trimmedWhitespace(response.content))
        call.verdicts.push_back("checked: " + unicode::replacingOccurrences(tidied, "\n", " / "));
    auto refused = [&call](const std::string& why) {
        call.verdicts.push_back("answer: " + why);
        return EditResult{std::nullopt, why};
    };
    // Comes before the length test, which an empty answer would pass as shorter than the
    // selection.
    if (tidied.empty()) return refused("refused: the answer held no text");
    // A selection that already holds list lines may keep them without the instruction asking.
    if (!Cleaner::editAsksForList(instruction) && hasListLines(tidied) && !hasListLines(selection))
        return refused("refused: a list the instruction did not ask for");
    // Both sides are trimmed, so a line break at the end of the selection does not make an
    // unchanged answer look new.
    if (tidied == unicode::trimmedWhitespace(selection)) return refused("refused: the text came back unchanged");
    // Equal length is refused too: for 120 characters an answer of 119 passes and one of 120 does
    // not.
    if (asksForShorter(instruction) && unicode::characterCount(tidied) >= unicode::characterCount(selection))
        return refused("refused: the answer is not shorter");
    if (!checks.guarded) {
        call.verdicts.push_back("fact guard: off, the instruction asks for new text");
        return {tidied, std::nullopt};
    }
    // The instruction goes along because a new fact is allowed when it names it, as "Friday" in
    // "replace Monday with Friday".
    const FactGuard::Scope scope{checks.lost, checks.added, checks.translated, instruction};
    if (auto change = FactGuard::checkEdit(selection, tidied, scope)) {
        // The general reason goes to both the trace and the caller, the detail of the change to
        // the trace alone.
        FactGuard::Changed changed(*change);
        call.verdicts.push_back("fact guard: " + std::string(changed.what()) + ": " + change->detail);
        return {std::nullopt, changed.what()};
    }
    call.verdicts.push_back("fact guard: kept");
    return {tidied, std::nullopt};
}

}  // namespace

// Decides by the first word that is no filler: "okay, make this shorter" is an instruction, "we
// should make this shorter" is not, because "we" is neither filler nor verb.
bool Cleaner::isEditInstruction(std::string_view dictation) {
    auto words = instructionWords(dictation);
    size_t first = 0;
    while (first < words.size() && isFiller(words[first])) ++first;
    // Empty or made of fillers alone: there is no verb to judge, and words[first] would be out of
    // range.
    if (first == words.size()) return false;
    if (!editVerbs().count(words[first])) return false;
    // "Please make sure the door is shut" is ordinary dictation although its verb is in the table.
    if (words[first] == "make" && first + 1 < words.size() && words[first + 1] == "sure") return false;
    return true;
}

Cleaner::EditChecks Cleaner::editChecks(std::string_view instruction) {
    auto words = instructionWords(instruction);
    EditChecks checks;
    // Checks can be dropped but not regained, and `translated` once set stays, so the order of the
    // words does not matter. "Translate and summarize this" ends with the guard on, lost facts
    // allowed, new ones still refused and `translated` set.
    auto take = [&checks](const EditChecks& asked) {
        checks.guarded = checks.guarded && asked.guarded;
        checks.lost = checks.lost && asked.lost;
        checks.added = checks.added && asked.added;
        checks.translated = checks.translated || asked.translated;
    };
    for (size_t index = 0; index < words.size(); ++index) {
        if (auto found = checksOfWords().find(words[index]); found != checksOfWords().end()) take(found->second);
        // index > 0 keeps index - 1 from wrapping round at the first word. In "turn this into
        // German" the word before "german" is "into", so the rules of a translation apply without
        // the word "translate".
        bool intoLanguage = index > 0 && (words[index - 1] == "in" || words[index - 1] == "into" || words[index - 1] == "to");
        if (intoLanguage && languageNames().count(words[index])) take(checksOfWords().at("translate"));
    }
    return checks;
}

bool Cleaner::editAsksForList(std::string_view instruction) {
    for (const auto& word : instructionWords(instruction))
        if (listWords().count(word)) return true;
    return false;
}

bool Cleaner::editKeepsContent(std::string_view instruction) { return editChecks(instruction) == EditChecks{}; }

// Strips what a model puts around its answer. The steps build on each other because the patterns
// are tied to the start of the text: from "Here's the text:", a fence, "Hello" and a closing
// fence, the lead-in has to go before the opening fence stands first and can be matched.
std::string Cleaner::tidyEditAnswer(std::string_view answer, std::string_view selection, bool keepsContent) {
    // The colon must end its line, so "Here is the plan: we ship Monday" is kept as content.
    static const auto leadIn =
        naturallanguage::Regex::compile("^(here(\u2019|')?s|here is)[^\\n]*:\\s*(\\n+|$)",
                                        naturallanguage::Regex::caseInsensitive);
    static const auto fence = naturallanguage::Regex::compile("^```[a-z]*\\n|\\n```$");
    static const auto echoedLabel = naturallanguage::Regex::compile("^text:\\s*", naturallanguage::Regex::caseInsensitive);
    std::string text = trimmedEnds(answer);
    // A selection that itself begins with "Text:" keeps that label in the answer.
    if (!naturallanguage::search(echoedLabel, selection)) text = naturallanguage::replaceAll(echoedLabel, text, "");
    text = naturallanguage::replaceAll(leadIn, text, "");
    text = naturallanguage::replaceAll(fence, text, "");
    if (keepsContent) text = stripCommentary(text, selection);
    // Code points rather than bytes, since a curly quote takes three bytes in UTF-8 and has to be
    // compared and cut as one character.
    auto points = unicode::codePoints(text);
    // A single quote mark would otherwise count as both the opening and the closing one.
    if (points.size() > 1) {
        char32_t first = points.front();
        char32_t last = points.back();
        bool opens = first == U'"' || first == U'\u201C';
        bool closes = last == U'"' || last == U'\u201D';
        auto selectionPoints = unicode::codePoints(selection);
        // Quotes the selection began with belong to the text and stay.
        bool selectionOpensSo = !selectionPoints.empty() && selectionPoints.front() == first;
        if (opens && closes && !selectionOpensSo)
            text = unicode::utf8(std::u32string_view(points).substr(1, points.size() - 2));
    }
    // Removing a fence or quotes can leave white space at the new ends.
    return trimmedEnds(text);
}

// Checks that a model is there and the selection fits, sends the request under a time limit and
// lets `editOutcome` judge the reply. Failures come back as a reason without text, so the caller
// can tell them from an edit.
EditResult Cleaner::edit(std::string_view text, std::string_view instruction) {
    // When set, it answers in place of the model: neither availability nor a session is needed.
    TestFormatter formatter = testFormatter();
    if (!formatter && engine_->model.availability() != foundationmodels::Availability::available)
        return {std::nullopt, "no language model"};
    if (unicode::characterCount(text) > editCharacters)
        return {std::nullopt, "selection over " + std::to_string(editCharacters) + " characters"};

    const std::string selection(text);
    const std::string request = editPrompt(instruction, selection);
    const auto options = generationOptions(selection, editStops());
    std::shared_ptr<foundationmodels::LanguageModelSession> session;
    if (!formatter) {
        try {
            // The session's instructions depend on whether a list was asked for, matching the list
            // test applied to the answer later.
            session = std::shared_ptr<foundationmodels::LanguageModelSession>(engine_->model.makeSession(editInstructions(editAsksForList(instruction))));
        } catch (const std::exception& error) {
            return {std::nullopt, "failed: " + std::string(error.what())};
        }
    }
    ModelCallTrace call;
    call.sent = selection;
    call.bound = options.maximumResponseTokens;
    const auto started = std::chrono::steady_clock::now();
    // Everything is captured by value so the work refers to no local of this method, and the
    // shared pointer keeps the session alive for as long as the work holds it.
    auto reply = firstWithin<ModelReply>(editSeconds, [session, formatter, request, options]() -> ModelReply {
        try {
            if (formatter) return foundationmodels::Response::of(formatter(request));
            return session->respond(request, options, foundation::CancellationToken::current());
        } catch (const std::exception& error) {
            // An exception is turned into a value here so that it travels back as a reply and its
            // text reaches the caller.
            return PieceError{"failed: " + std::string(error.what()), false};
        }
    });
    // Taken before the answer is judged, so it covers the model call and not the checks.
    call.seconds = foundation::secondsSince(started);
    // Also fills in `call`, so it has to run before the trace is written.
    EditResult result = editOutcome(reply, selection, instruction, call);
    if (engine_->tracing()) engine_->trace(call.lines());
    return result;
}

}  // namespace quendra

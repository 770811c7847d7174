// Spoken edit instructions: a dictation about selected text ("make this shorter") has the model
// rewrite the selection instead of being pasted.
#include <array>
#include <set>

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/CleanerEngine.hpp"
#include "Sources/Quendra/Finishing/FirstWithin.hpp"

namespace quendra {
namespace {

constexpr std::array<std::string_view, 15> editFillers{"okay", "ok",    "so",  "um",  "uh",  "please", "can", "could",
                                                       "would", "will", "you", "now", "hey", "just",   "and"};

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
    if (!current.empty()) words.push_back(unicode::utf8(current));
    return words;
}

std::string trimmedEnds(std::string_view text) { return unicode::trimmedWhitespace(text); }

}  // namespace

bool Cleaner::isEditInstruction(std::string_view dictation) {
    auto words = instructionWords(dictation);
    size_t first = 0;
    while (first < words.size() && isFiller(words[first])) ++first;
    if (first == words.size()) return false;
    if (!editVerbs().count(words[first])) return false;
    if (words[first] == "make" && first + 1 < words.size() && words[first + 1] == "sure") return false;
    return true;
}

std::string Cleaner::tidyEditAnswer(std::string_view answer, std::string_view selection) {
    static const auto leadIn =
        naturallanguage::Regex::compile("^(here(\u2019|')?s|here is)[^\\n]*:\\s*\\n+", naturallanguage::Regex::caseInsensitive);
    static const auto fence = naturallanguage::Regex::compile("^```[a-z]*\\n|\\n```$");
    std::string text = trimmedEnds(answer);
    text = naturallanguage::replaceAll(leadIn, text, "");
    text = naturallanguage::replaceAll(fence, text, "");
    auto points = unicode::codePoints(text);
    if (points.size() > 1) {
        char32_t first = points.front();
        char32_t last = points.back();
        bool opens = first == U'"' || first == U'\u201C';
        bool closes = last == U'"' || last == U'\u201D';
        auto selectionPoints = unicode::codePoints(selection);
        bool selectionOpensSo = !selectionPoints.empty() && selectionPoints.front() == first;
        if (opens && closes && !selectionOpensSo)
            text = unicode::utf8(std::u32string_view(points).substr(1, points.size() - 2));
    }
    return trimmedEnds(text);
}

std::optional<std::string> Cleaner::edit(std::string_view text, std::string_view instruction) {
    TestFormatter formatter = testFormatter();
    if (!formatter && engine_->model.availability() != foundationmodels::Availability::available) return std::nullopt;
    if (unicode::characterCount(text) > editCharacters) return std::nullopt;

    std::string selection(text);
    std::string request = "Instruction: " + std::string(instruction) + "\n\nText:\n" + selection;
    std::shared_ptr<foundationmodels::LanguageModelSession> session;
    if (!formatter) {
        try {
            session = std::shared_ptr<foundationmodels::LanguageModelSession>(engine_->model.makeSession(editInstructions()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    auto answer = firstWithin<std::optional<std::string>>(
        editSeconds, [session, formatter, request]() -> std::optional<std::string> {
            try {
                if (formatter) return formatter(request);
                foundationmodels::GenerationOptions options;
                options.temperature = 0;
                return session->respond(request, options, foundation::CancellationToken::current());
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    if (!answer || !*answer) return std::nullopt;
    std::string tidied = tidyEditAnswer(**answer, selection);
    if (tidied.empty()) return std::nullopt;
    return tidied;
}

}  // namespace quendra

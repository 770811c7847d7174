// fr-rule, fr-g2p: the French synthesis front end (Velomir/TTS/French): one word-level rule on
// a word and its phonemes, and the French G2P over a lexicon with a stub for its fallback.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/French/FrenchG2P.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>
#include <map>

namespace velomirdev {
namespace {

namespace french = velomir::FrenchPhonology;
using FallbackTable = std::map<std::string, std::optional<std::string>>;

// Reads its three positionals and calls finish() before it looks at the rule name, so an unknown
// rule is reported only once the command line itself has been accepted.
void runFrenchRule(commandline::CommandArguments& arguments) {
    const auto rule = arguments.positional("RULE");
    const auto word = arguments.positional("WORD");
    const auto phonemes = arguments.positional("PHONEMES");
    arguments.finish();
    // The two rules take their strings in opposite orders: adjustPhonemes() wants the phonemes
    // first, applyLiaison() the word first. Both variables have the same type, so the compiler
    // would not notice a swap.
    if (rule == "adjust")
        std::cout << french::adjustPhonemes(phonemes, word) << "\n";
    else if (rule == "liaison")
        std::cout << french::applyLiaison(word, phonemes) << "\n";
    else
        throw commandline::UsageError("no rule " + quotedPiece(rule) + " (adjust, liaison)");
}

// The fallback's answers, one word a line: "WORD PHONEMES", or "WORD" alone for a word it has
// no answer for. A word not listed fails the call.
FallbackTable fallbackTable(const std::filesystem::path& file) {
    // A word has three possible states here: a key with phonemes, a key with nullopt (asked for,
    // no answer) and no key at all. printingFallback() treats the last two differently, so they
    // must not be merged.
    FallbackTable answers;
    for (const auto& line : unicode::splitOmittingEmpty(inputText(file), '\n')) {
        const auto fields = unicode::splitAtWhitespace(line);
        // A line of blanks only survives splitOmittingEmpty() but has no fields; without this
        // check fields[0] would read past the end.
        if (fields.empty()) continue;
        // The phonemes have to be one piece without blanks: "chat ʃa" has two fields and is
        // accepted, "chat ʃ a" has three and is refused.
        if (fields.size() > 2)
            throw std::runtime_error(file.string() + ": more than a word and its phonemes in " + quotedPiece(line));
        // Assignment through operator[] lets a later line for the same word replace an earlier
        // one.
        answers[fields[0]] = fields.size() == 2 ? std::optional(fields[1]) : std::nullopt;
    }
    return answers;
}

// Prints each word it is asked for, then answers from the table (or, without one, nothing).
velomir::FrenchG2P::Fallback printingFallback(std::optional<FallbackTable> table) {
    // The closure owns the table by move, so the fallback stays usable after the caller's variable
    // is gone.
    return [table = std::move(table)](const std::string& word) -> std::optional<std::string> {
        // The word is printed before the lookup, so a word that then fails still shows in the
        // output; std::endl flushes it at once.
        std::cout << "fallback: " << quotedPiece(word) << std::endl;
        if (!table) return std::nullopt;
        const auto answer = table->find(word);
        if (answer == table->end())
            throw std::runtime_error("the fallback table has no line for " + quotedPiece(word));
        return answer->second;
    };
}

// Both input files are read before the first text is phonemized, so a malformed fallback table or
// lexicon ends the command rather than counting as a failed text.
void runFrenchG2P(commandline::CommandArguments& arguments) {
    const auto lexiconFile = arguments.value("--lexicon");
    const auto tableFile = arguments.value("--fallback");
    if (!lexiconFile) throw commandline::UsageError("fr-g2p needs --lexicon FILE");
    std::vector<std::string> texts{arguments.positional("TEXT")};
    while (auto text = arguments.optionalPositional()) texts.push_back(std::move(*text));
    arguments.finish();

    std::optional<FallbackTable> table;
    if (tableFile) table = fallbackTable(*tableFile);
    // One front end serves the whole list of texts, so anything it remembers from one text is
    // there for the next. Building it inside the loop would lose that.
    velomir::FrenchG2P g2p(velomir::KokoroAneLexicon::load(inputFile(*lexiconFile)),
                           printingFallback(std::move(table)));
    std::size_t failures = 0;
    for (const auto& text : texts) {
        // Catching inside the loop lets the texts after a failed one still run. The count turns
        // into an error at the end: one failure among three texts ends the command with "1 of 3
        // texts failed".
        try {
            std::cout << g2p.phonemize(text) << std::endl;
        } catch (const std::exception& failure) {
            ++failures;
            std::cout << "failed: " << failure.what() << std::endl;
        }
    }
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " of " + std::to_string(texts.size()) + " texts failed");
}

}  // namespace

// The braces fill the group in order: command name, one-line summary, usage lines paired with
// their explanations, and the function to run. The breaks inside the longer explanations carry
// their own indentation.
CommandGroup frenchRuleGroup() {
    return {"fr-rule",
            "applies one word-level rule of the French synthesis front end",
            {{"fr-rule adjust WORD PHONEMES",
              "prints PHONEMES (from the built-in table or the fallback) corrected with the cues of the written WORD"},
             {"fr-rule liaison WORD PHONEMES",
              "prints PHONEMES with the consonant WORD carries into a following vowel"}},
            runFrenchRule};
}

CommandGroup frenchG2PGroup() {
    return {"fr-g2p",
            "turns French texts into the phoneme line of the French synthesis voices",
            {{"fr-g2p --lexicon FILE [--fallback TABLE] TEXT...",
              "prints each TEXT's phonemes from the built-in table and the fr_lexicon_cache.json FILE, the texts\n"
              "      being requests to one front end; its fallback prints each word it is asked and answers from\n"
              "      TABLE (lines \"WORD PHONEMES\", or \"WORD\" for no answer; a word not listed fails the request)\n"
              "      or, without one, answers nothing"}},
            runFrenchG2P};
}

}  // namespace velomirdev

// lexicon-load, non-latin, es-g2p, es-word: the per-language pronunciation lexicons and the
// Spanish synthesis front end (Velomir/TTS/FrontEnd).
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"
#include "Velomir/TTS/FrontEnd/SpanishG2P.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>
#include <map>
#include <set>

namespace velomirdev {
namespace {

using velomir::KokoroAneLexicon;
namespace spanish = velomir::SpanishG2P;

// The words are copied into a std::map first, so the lines come out sorted by word whatever order
// the lexicon's own container iterates in; two runs over the same file can then be compared line
// by line. The map argument is just the label that starts each line, "lower" or "caseSensitive".
void printEntries(std::string_view map, const KokoroAneLexicon::Pronunciations& words) {
    for (const auto& [word, pronunciation] : std::map(words.begin(), words.end()))
        std::cout << map << " " << quotedPiece(word) << ": " << pronunciation << "\n";
}

// Each of the lexicon's three collections is printed in sorted order under its own label, then a
// closing line gives their sizes. An empty lexicon yields that closing line alone, with three
// zeros.
void runLexiconLoad(commandline::CommandArguments& arguments) {
    const auto file = arguments.positional("FILE");
    arguments.finish();
    const auto lexicon = KokoroAneLexicon::load(file);
    printEntries("lower", lexicon.lower());
    printEntries("caseSensitive", lexicon.caseSensitive());
    // The parentheses matter: with braces, std::set would deduce a set holding the two iterators
    // instead of the words between them. The temporary set lives until the loop ends.
    for (const auto& word : std::set(lexicon.hAspireWords().begin(), lexicon.hAspireWords().end()))
        std::cout << "hAspire " << quotedPiece(word) << "\n";
    std::cout << lexicon.lower().size() << " lower, " << lexicon.caseSensitive().size() << " caseSensitive, "
              << lexicon.hAspireWords().size() << " hAspire\n";
}

// The bool is spelled out by hand because a stream without boolalpha would print 1 or 0, and the
// usage text promises true or false.
void runNonLatin(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << (velomir::containsNonLatinScript(text) ? "true" : "false") << "\n";
}

// Options are read before the positional and finish() comes after the last argument, the same
// order as in the other handlers here. A lexicon is loaded only once the command line has been
// read in full.
void runSpanishG2P(commandline::CommandArguments& arguments) {
    const auto lexiconFile = arguments.value("--lexicon");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    // Without --lexicon an empty lexicon stands in, so phonemize is called the same way in both
    // cases and simply gets two maps without entries, which leaves the words to the spelling
    // rules.
    const auto lexicon = lexiconFile ? KokoroAneLexicon::load(*lexiconFile) : KokoroAneLexicon::empty();
    std::cout << spanish::phonemize(text, lexicon.lower(), lexicon.caseSensitive()) << "\n";
}

// A single word goes straight to phonemizeWord with a chosen stress class. No lexicon is passed,
// so the result shows the spelling rules alone, which makes it the place to look when es-g2p gives
// an unexpected sound.
void runSpanishWord(commandline::CommandArguments& arguments) {
    const auto stressName = arguments.value("--stress").value_or("primary");
    const auto word = arguments.positional("WORD");
    arguments.finish();
    // The keys are matched exactly, so "secondary" gives Stress::secondary while "Secondary" ends
    // in the usage error. The three names also stand in that error's text and in the usage line of
    // spanishWordGroup; a new class has to be added in all three places.
    const std::map<std::string, spanish::Stress> stresses{
        {"primary", spanish::Stress::primary}, {"secondary", spanish::Stress::secondary}, {"none", spanish::Stress::none}};
    const auto stress = stresses.find(stressName);
    if (stress == stresses.end())
        throw commandline::UsageError("no stress class " + quotedPiece(stressName) + " (primary, secondary, none)");
    std::cout << spanish::phonemizeWord(word, stress->second) << "\n";
}

}  // namespace

// The braces fill CommandGroup by position: name, summary, list of usage entries, handler. The
// handlers sit in the unnamed namespace and cannot be linked from other sources, so functions like
// this one are how the commands reach the rest of the tool.
CommandGroup lexiconLoadGroup() {
    return {"lexicon-load",
            "loads a French or Spanish pronunciation lexicon (fr_/es_lexicon_cache.json) as the Kokoro engine does",
            {{"lexicon-load FILE",
              "prints every \"lower\" and \"caseSensitive\" word with its joined tokens, the \"hAspire\" words and\n"
              "      the three counts"}},
            runLexiconLoad};
}

CommandGroup nonLatinGroup() {
    return {"non-latin",
            "tells whether a text holds characters outside Latin letters, phonetic symbols and punctuation",
            {{"non-latin TEXT", "prints true or false"}},
            runNonLatin};
}

CommandGroup spanishG2PGroup() {
    return {"es-g2p",
            "turns a Spanish text into the phoneme line of the Spanish synthesis voices",
            {{"es-g2p [--lexicon FILE] TEXT",
              "prints TEXT's phonemes, the words of the es_lexicon_cache.json FILE first, the spelling rules\n"
              "      otherwise"}},
            runSpanishG2P};
}

CommandGroup spanishWordGroup() {
    return {"es-word",
            "spells one Spanish word as phonemes by the spelling rules, before the context rules",
            {{"es-word [--stress primary|secondary|none] WORD", "prints WORD's phonemes with the stress class's marks"}},
            runSpanishWord};
}

}  // namespace velomirdev

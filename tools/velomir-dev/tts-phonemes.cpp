// en-lexicon, g2p, mg2p, en-phonemize: the English synthesis front end's pronunciation side
// (Velomir/TTS/FrontEnd): the lexicon cache, the two G2P models over the synthesis cache root's
// Models/kokoro, and the English phonemizer.
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"
#include "Velomir/TTS/FrontEnd/LexiconAssetCache.hpp"
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"
#include "Velomir/TTS/FrontEnd/SSMLProcessor.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <algorithm>
#include <iostream>
#include <map>

namespace velomirdev {
namespace {

using velomir::LexiconAssetCache;

// Keeps two outcomes apart: no result at all prints "(none)", while a result with no symbols
// prints an empty line.
std::string spaced(const std::optional<std::vector<std::string>>& symbols) {
    return symbols ? unicode::joined(*symbols, " ") : "(none)";
}

// Copies the entries into a std::map so that they come out in a fixed order whatever order the
// lexicon holds them in. The order is by bytes, so "Zoo" stands before "apple".
void printEntries(std::string_view map, const velomir::WordPhonemes& words) {
    const std::map<std::string, std::vector<std::string>> sorted(words.begin(), words.end());
    for (const auto& [word, tokens] : sorted) {
        std::cout << map << " " << quotedPiece(word) << ":";
        // A word can be left with no tokens; it is still listed, and its line then ends at the
        // colon without a trailing blank.
        if (!tokens.empty()) std::cout << " " << unicode::joined(tokens, " ");
        std::cout << "\n";
    }
}

void runEnLexicon(commandline::CommandArguments& arguments) {
    const auto folder = arguments.positional("DIR");
    // Empty pieces are dropped, so "a,,b" asks for the two tokens a and b. Duplicates do no harm,
    // as the tokens end up in a set.
    const auto tokens = unicode::splitOmittingEmpty(arguments.positional("TOKENS"), ',');
    arguments.finish();
    LexiconAssetCache cache;
    // The load has to come before lexicons(), which only hands out what the cache already holds.
    // The token set acts as a filter on the pronunciations, not on the words.
    cache.ensureLoaded(folder, {tokens.begin(), tokens.end()});
    const auto lexicons = cache.lexicons();
    printEntries("lower", lexicons.wordToPhonemes);
    printEntries("caseSensitive", lexicons.caseSensitiveWordToPhonemes);
}

void runG2P(commandline::CommandArguments& arguments) {
    const auto word = arguments.positional("WORD");
    arguments.finish();
    // Uses the process-wide model, which finds its files in the synthesis cache and not through an
    // argument. A word without a result comes back as an empty optional, which spaced() prints.
    std::cout << spaced(velomir::G2PModel::shared().phonemize(word)) << "\n";
}

// The missing --lang is reported only after the other arguments have been read and finished. The
// tag must then match a language's raw value, so an unlisted one such as "eng" ends in the second
// usage error.
void runMultilingualG2P(commandline::CommandArguments& arguments) {
    const auto tag = arguments.value("--lang");
    const bool idsOnly = arguments.flag("--ids");
    const auto word = arguments.positional("WORD");
    arguments.finish();
    if (!tag) throw commandline::UsageError("mg2p needs --lang (eng-us, eng-uk, spa, fra, hin, ita, jpn, por-bz, cmn)");
    const auto language = velomir::fromRawValue<velomir::MultilingualG2PLanguage>(*tag);
    if (!language) throw commandline::UsageError("no G2P language " + quotedPiece(*tag));
    // inputIds() is called on the class and not on shared(), so this branch shows how the word is
    // encoded without asking for the shared model. It has to return before the line that does.
    if (idsOnly) {
        std::vector<std::string> ids;
        for (const auto id : velomir::MultilingualG2PModel::inputIds(word, *language)) ids.push_back(std::to_string(id));
        std::cout << unicode::joined(ids, " ") << "\n";
        return;
    }
    std::cout << spaced(velomir::MultilingualG2PModel::shared().phonemize(word, *language)) << "\n";
}

// Every token the lexicon file holds: the driver's acoustic model accepts them all.
std::unordered_set<std::string> tokensOfLexicon(const std::filesystem::path& folder) {
    const auto file = folder / LexiconAssetCache::fileName;
    std::unordered_set<std::string> tokens;
    // A missing file gives an empty set instead of an error here, which leaves it to
    // ensureLoaded() in the caller to deal with the absence.
    if (!std::filesystem::exists(file)) return tokens;
    // Reads the file with the cache's own size limit and decoder, so this pass sees the same
    // entries as the load that follows it.
    const auto payload = LexiconAssetCache::CachePayload::decode(
        velomir::boundedFileText(file, LexiconAssetCache::maximumFileBytes));
    // The tokens of both maps go into one set. Leaving one map out would make the later load drop
    // the tokens that occur only there.
    for (const auto* words : {&payload.lower, &payload.caseSensitive})
        for (const auto& [word, wordTokens] : *words) tokens.insert(wordTokens.begin(), wordTokens.end());
    return tokens;
}

// Does by hand what a synthesizer sets up: loads the lexicon, fills the phonemizer's tables and
// punctuation, takes SSML readings into its custom lexicon, and then phonemizes the plain text.
void runEnPhonemize(commandline::CommandArguments& arguments) {
    const auto folder = arguments.value("--lexicon");
    const auto allowed = arguments.value("--allow").value_or("");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    if (!folder) throw commandline::UsageError("en-phonemize needs --lexicon DIR");
    LexiconAssetCache cache;
    // The file is read twice: once to collect its tokens, then by the cache with those tokens as
    // the filter, so that nothing is filtered out. en-lexicon uses the same filter with a set
    // chosen by the user.
    cache.ensureLoaded(*folder, tokensOfLexicon(*folder));
    auto lexicons = cache.lexicons();
    velomir::KokoroAneEnglishPhonemizer phonemizer;
    // Moves out of the local variable to spare a copy of two large tables; lexicons must not be
    // used after these two lines.
    phonemizer.wordToPhonemes = std::move(lexicons.wordToPhonemes);
    phonemizer.caseSensitiveWordToPhonemes = std::move(lexicons.caseSensitiveWordToPhonemes);
    // Each grapheme cluster of CHARS is one mark, so ",.!" allows three. Without --allow the
    // string is empty and nothing is added.
    for (const auto character : unicode::graphemeClusters(allowed)) phonemizer.allowedPunctuation.emplace(character);
    // A phoneme element's reading replaces whatever the lexicon says of its word.
    const auto processed = velomir::SSMLProcessor::process(text);
    // The readings are filed by word, not by position in the text, and emplace() keeps the first
    // one when the same word is marked twice. The tokens are joined without blanks because the
    // custom lexicon holds one phoneme string per word: "h" and "i" become "hi".
    for (const auto& phoneticOverride : processed.phoneticOverrides)
        phonemizer.customLexicon.emplace(phoneticOverride.word, unicode::joined(phoneticOverride.tokens, ""));
    // The text passed on is the SSML processor's output and not the argument, so element tags are
    // not read as words.
    std::cout << phonemizer.phonemize(processed.text) << "\n";
}

}  // namespace

CommandGroup enLexiconGroup() {
    return {"en-lexicon",
            "loads an English pronunciation lexicon (us_lexicon_cache.json) the way a synthesizer does",
            {{"en-lexicon DIR TOKENS",
              "loads DIR/us_lexicon_cache.json keeping only the comma-separated TOKENS; prints every word\n"
              "      of its \"lower\" and \"caseSensitive\" maps with the tokens kept"}},
            runEnLexicon};
}

CommandGroup g2pGroup() {
    return {"g2p",
            "spells an English word as phonemes with the G2P model of the synthesis cache",
            {{"g2p WORD", "prints WORD's phonemes, blank-separated, \"(none)\" for none (models in\n"
                          "      ~/.cache/velomir/Models/kokoro)"}},
            runG2P};
}

// The language tags are written out here and in the missing --lang message of
// runMultilingualG2P(), while the accepted ones come from the enum; a new language means changing
// each of them.
CommandGroup multilingualG2PGroup() {
    return {"mg2p",
            "spells a word of one of nine languages as phonemes with the multilingual G2P model",
            {{"mg2p --lang L [--ids] WORD",
              "prints WORD's phoneme characters in language L (eng-us, eng-uk, spa, fra, hin, ita, jpn,\n"
              "      por-bz, cmn), blank-separated, \"(none)\" for none; --ids prints the encoder's input ids instead"}},
            runMultilingualG2P};
}

// The folder is the one that holds the lexicon file, not the file itself, as with DIR of
// en-lexicon.
CommandGroup enPhonemizeGroup() {
    return {"en-phonemize",
            "turns an English text, SSML phoneme elements included, into a synthesizer's phoneme string",
            {{"en-phonemize --lexicon DIR [--allow CHARS] TEXT",
              "prints TEXT's phonemes from DIR/us_lexicon_cache.json (every token allowed), letter names and\n"
              "      the G2P model; the punctuation CHARS stays, glued to the word before it"}},
            runEnPhonemize};
}

}  // namespace velomirdev

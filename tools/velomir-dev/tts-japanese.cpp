// ja-validate, ja-lookup, ja-tokenize, ja-digits, ja-preprocess, ja-normalize-for-language,
// ja-kana, ja-g2p: the Japanese synthesis front end (Velomir/TTS/Japanese): the MeCab dictionary
// files, the lattice tokenizer, number readings, kana phonemes and the Japanese G2P.
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"
#include "Velomir/TTS/Japanese/JapaneseKanaPhonemes.hpp"
#include "Velomir/TTS/Japanese/JapaneseTextPreparation.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::JapaneseMecabDictionary;

// Shared by the commands that need a dictionary folder. The command name is passed in only for the
// error message, so it must match the name in the command's group. Callers run it before finish(),
// while the arguments can still be taken.
std::filesystem::path japaneseDictionaryFolder(commandline::CommandArguments& arguments, std::string_view command) {
    const auto folder = arguments.value("--dict");
    if (!folder) throw commandline::UsageError(std::string(command) + " needs --dict DIR");
    return *folder;
}

// validateAsset() returns nothing that is looked at here; it reports a bad file by throwing, and
// the "valid" line is reached only when it does not. NAME selects the check, so FILE may be called
// anything on disk.
void runJapaneseValidate(commandline::CommandArguments& arguments) {
    const auto name = arguments.positional("NAME");
    const auto file = arguments.positional("FILE");
    arguments.finish();
    JapaneseMecabDictionary::validateAsset(name, inputFile(file));
    std::cout << name << ": valid\n";
}

void runJapaneseLookup(commandline::CommandArguments& arguments) {
    const auto folder = japaneseDictionaryFolder(arguments, "ja-lookup");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const JapaneseMecabDictionary dictionary(folder);
    // The range is given in bytes of the UTF-8 text, from 0 to its size. Each hit starts at byte
    // 0, which is why the key can be cut out again with substr(0, byteLength): two kanji of three
    // bytes each make a byteLength of 6.
    for (const auto& entry : dictionary.system().lookup(text, 0, text.size())) {
        // An entry holds only an offset to its features; the text fields are fetched from the same
        // system dictionary that returned the entry, as the offset has no meaning in another one.
        const auto fields = dictionary.system().features(entry.featureOffset);
        std::cout << "entry " << quotedPiece(text.substr(0, size_t(entry.byteLength))) << " left " << entry.leftID
                  << " right " << entry.rightID << " cost " << entry.cost << ": " << quotedPiece(fields[0]) << " "
                  << quotedPiece(fields[1]) << " " << quotedPiece(fields[2]) << "\n";
    }
    // The lookup above works on bytes, but character classes belong to whole code points, so the
    // text is decoded first.
    const std::u32string scalars = unicode::codePoints(text);
    // Without this return an empty text would be asked for the class of U+0000, the terminator
    // that scalars[0] yields on an empty string.
    if (scalars.empty()) return;
    // These are MeCab's character properties, which steer its handling of unknown words: group
    // joins a run of one class into a single candidate, length bounds the shorter candidates, and
    // invoke asks for candidates even where the dictionary has an entry.
    const auto info = dictionary.charInfo(scalars[0]);
    std::cout << "class type " << info.type << " default " << info.defaultType << " length " << info.length
              << " group " << info.group << " invoke " << info.invoke << "\n";
}

void runJapaneseTokenize(commandline::CommandArguments& arguments) {
    const auto folder = japaneseDictionaryFolder(arguments, "ja-tokenize");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    // The tokenizer takes the dictionary as a shared pointer to const, so it can hold the
    // dictionary itself and no separate variable has to outlive it.
    const velomir::JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(folder));
    // A word found in the dictionary gives three tab-separated columns; an unknown one gets a
    // fourth, "unknown". The tabs are written even when pron or kana is empty, so the columns keep
    // their places.
    for (const auto& word : tokenizer.tokenize(text))
        std::cout << word.surface << "\t" << word.pron << "\t" << word.kana << (word.isUnknown ? "\tunknown" : "")
                  << "\n";
}

// The argument goes to readDigits() as typed; nothing here checks that it consists of digits.
void runJapaneseDigits(commandline::CommandArguments& arguments) {
    const auto digits = arguments.positional("DIGITS");
    arguments.finish();
    std::cout << velomir::JapaneseCutlet::readDigits(digits) << "\n";
}

void runJapanesePreprocess(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::JapaneseCutlet::preprocess(text) << "\n";
}

void runJapaneseNormalizeForLanguage(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::normalizeJapaneseForLanguage(text) << "\n";
}

// Builds by hand the word that the tokenizer would otherwise supply: the text itself, its
// hiragana() form and the hiragana category. That lets the kana-to-phoneme step be tried alone,
// without a dictionary folder.
void runJapaneseKana(commandline::CommandArguments& arguments) {
    const auto hira = arguments.positional("HIRA");
    arguments.finish();
    std::cout << velomir::JapaneseCutlet::wordPhonemes({hira, velomir::JapaneseCutlet::hiragana(hira),
                                                        velomir::JapaneseCutlet::kHiraganaCategory})
              << "\n";
}

// Runs the whole chain in one statement. The object that load() returns is a temporary that lives
// to the end of that statement, which is long enough because phonemize() is called and its result
// printed within it.
void runJapaneseG2P(commandline::CommandArguments& arguments) {
    const auto folder = japaneseDictionaryFolder(arguments, "ja-g2p");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::JapaneseG2P::load(folder)->phonemize(text) << "\n";
}

}  // namespace

// The asset names are listed for the reader only; runJapaneseValidate() hands NAME to
// validateAsset(), which decides what it accepts.
CommandGroup jaValidateGroup() {
    return {"ja-validate", "checks one downloaded Japanese asset by its name",
         {{"ja-validate NAME FILE", "checks FILE as the asset NAME (sys.dic, unk.dic, char.bin, matrix.bin, ja_words.txt)"}},
         runJapaneseValidate};
}

// The name "ja-lookup" is repeated in runJapaneseLookup() for the missing --dict message, so a
// rename has to touch both places. The same holds for ja-tokenize and ja-g2p.
CommandGroup jaLookupGroup() {
    return {"ja-lookup", "looks up the MeCab dictionary entries at the start of a text",
         {{"ja-lookup --dict DIR TEXT", "prints every system entry that starts TEXT, shortest key first, with its\n"
                                        "      three feature fields, then the class of TEXT's first character"}},
         runJapaneseLookup};
}

CommandGroup jaTokenizeGroup() {
    return {"ja-tokenize", "segments Japanese text with a MeCab dictionary",
         {{"ja-tokenize --dict DIR TEXT", "prints each word of the cheapest path: surface, pron, kana (tab-separated)"}},
         runJapaneseTokenize};
}

CommandGroup jaDigitsGroup() {
    return {"ja-digits", "reads a string of digits in kana", {{"ja-digits DIGITS", "prints the reading"}}, runJapaneseDigits};
}

// Needs no --dict, unlike ja-tokenize and ja-g2p, because preprocess() works on the text alone.
CommandGroup jaPreprocessGroup() {
    return {"ja-preprocess", "prepares Japanese text for the dictionary",
         {{"ja-preprocess TEXT", "prints TEXT with its numbers read in kana"}}, runJapanesePreprocess};
}

CommandGroup jaNormalizeForLanguageGroup() {
    return {"ja-normalize-for-language", "widens half-width katakana as Kokoro's Japanese voices want",
         {{"ja-normalize-for-language TEXT", "prints TEXT normalized"}}, runJapaneseNormalizeForLanguage};
}

CommandGroup jaKanaGroup() {
    return {"ja-kana", "reads one hiragana word as phonemes", {{"ja-kana HIRA", "prints HIRA's phonemes"}}, runJapaneseKana};
}

CommandGroup jaG2PGroup() {
    return {"ja-g2p", "turns Japanese text into Kokoro's phoneme string",
         {{"ja-g2p --dict DIR TEXT", "loads the five Japanese assets from DIR and prints TEXT's phonemes"}}, runJapaneseG2P};
}

}  // namespace velomirdev

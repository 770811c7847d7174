// zh-numbers, zh-encode, zh-sandhi, zh-parse-numbered, zh-toned, zh-load-dict, zh-load-hmm,
// zh-catalog, zh-bert-vocab, zh-lexicon, zh-g2p: the Mandarin synthesis front end
// (Velomir/TTS/Mandarin): number words, bopomofo codes, tone sandhi, pinyin syllables, the
// downloaded data files, the user's lexicon and the whole G2P.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Mandarin/MandarinBopomofoMap.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2P.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"
#include "Velomir/TTS/Mandarin/MandarinNumberNormalizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "Velomir/TTS/Mandarin/MandarinToneSandhi.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <charconv>
#include <iostream>

namespace velomirdev {
namespace {

using velomir::MandarinPinyinNormalizer::Syllable;

// Writes the form that parseNumbered() reads: base "zi" with tone 4 becomes "zi4".
std::string mandarinNumbered(const Syllable& syllable) { return syllable.base + std::to_string(syllable.tone); }

// Turns a syllable that cannot be parsed into a usage error, for commands that need a syllable to
// go on. runMandarinParseNumbered() calls the parser directly instead, because there a failed
// parse is a result to print.
Syllable mandarinNumberedSyllable(const std::string& text) {
    const auto syllable = velomir::MandarinPinyinNormalizer::parseNumbered(text);
    if (!syllable) throw commandline::UsageError("'" + text + "' is not numbered pinyin such as zi4");
    return *syllable;
}

// A lexicon token is a variant: either raw bopomofo symbols, shown with a leading "@", or a pinyin
// syllable, shown as base and tone. std::get throws on any other alternative, so a new kind of
// token needs its own branch before that line.
std::string mandarinTokenText(const velomir::MandarinCustomLexicon::Token& token) {
    if (const auto* symbols = std::get_if<velomir::MandarinCustomLexicon::Bopomofo>(&token)) return "@" + symbols->symbols;
    return mandarinNumbered(std::get<Syllable>(token));
}

void runMandarinNumbers(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    std::cout << velomir::MandarinNumberNormalizer::normalize(text) << "\n";
}

// Only the form of TONE is checked here. A whole number outside the range of Mandarin tones, such
// as 12 or -1, still goes on to encode().
void runMandarinEncode(commandline::CommandArguments& arguments) {
    const bool erhua = arguments.flag("--erhua");
    const auto base = arguments.positional("BASE");
    const auto toneText = arguments.positional("TONE");
    arguments.finish();
    int tone = 0;
    const auto parsed = std::from_chars(toneText.data(), toneText.data() + toneText.size(), tone);
    // Both tests are needed. from_chars() stops at the first character it cannot use, so "3a"
    // yields 3 without an error and only the end pointer shows the leftover "a"; an empty or
    // overflowing number sets ec. Leading blanks and a plus sign are refused too.
    if (parsed.ec != std::errc() || parsed.ptr != toneText.data() + toneText.size())
        throw commandline::UsageError("TONE is a whole number, not '" + toneText + "'");
    // encode() returns an empty optional for a syllable it has no code for, and that prints as
    // "(none)" rather than failing the command.
    std::cout << velomir::MandarinBopomofoMap::encode(base, tone, erhua).value_or("(none)") << "\n";
}

void runMandarinSandhi(commandline::CommandArguments& arguments) {
    // The first syllable is read as a required argument and the rest as optional ones, so the run
    // has at least one member. Each is parsed as it is read, and one bad syllable stops the
    // command before any tone is changed.
    std::vector<Syllable> syllables{mandarinNumberedSyllable(arguments.positional("SYLLABLE"))};
    while (const auto next = arguments.optionalPositional()) syllables.push_back(mandarinNumberedSyllable(*next));
    arguments.finish();
    // Changes the tones in place and needs the whole run at once, since a Mandarin tone can depend
    // on the syllable that follows: ni3 hao3 is spoken ni2 hao3.
    velomir::MandarinToneSandhi::apply(syllables);
    std::string line;
    // The line is empty only before the first syllable, because each one adds at least its tone
    // digit; that makes the emptiness test enough to place the blanks.
    for (const auto& syllable : syllables) line.append(line.empty() ? "" : " ").append(mandarinNumbered(syllable));
    std::cout << line << "\n";
}

// Prints base and tone with a blank between them, so the split the parser made is visible: zi4
// comes out as "zi 4".
void runMandarinParseNumbered(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("PINYIN");
    arguments.finish();
    const auto syllable = velomir::MandarinPinyinNormalizer::parseNumbered(text);
    std::cout << (syllable ? syllable->base + " " + std::to_string(syllable->tone) : "(none)") << "\n";
}

void runMandarinToned(commandline::CommandArguments& arguments) {
    const auto label = arguments.positional("LABEL");
    arguments.finish();
    std::cout << velomir::MandarinPolyphoneCatalog::toneNumbered(label) << "\n";
}

// Used by zh-load-dict and zh-g2p, so both read the same two file names. The files are opened as
// function arguments, whose order C++ leaves open; if both are missing, either may be the one
// reported.
velomir::MandarinPinyinDict loadMandarinDictionary(const std::filesystem::path& folder) {
    return velomir::MandarinPinyinDict::load(inputFile(folder / "pinyin_single.bin"), inputFile(folder / "pinyin_phrases.bin"));
}

void runMandarinLoadDictionary(commandline::CommandArguments& arguments) {
    const std::filesystem::path folder = arguments.positional("DIR");
    arguments.finish();
    const auto dict = loadMandarinDictionary(folder);
    // The longest phrase is counted in characters, not bytes.
    std::cout << "singles " << dict.singles().size() << ", phrases " << dict.phrases().size() << ", longest phrase "
              << dict.maxPhraseCharCount() << " characters\n";
}

void runMandarinLoadHmm(commandline::CommandArguments& arguments) {
    const std::filesystem::path folder = arguments.positional("DIR");
    const auto text = arguments.optionalPositional();
    arguments.finish();
    // load() gets the folder rather than opened files because the tables are spread over several
    // files. The model takes the loaded tables over, and they are read back through hmm.tables()
    // for the size line.
    const velomir::MandarinJiebaHmm hmm(velomir::MandarinJiebaHmmTables::load(folder));
    std::cout << "emission table of " << hmm.tables().emit().size() << " characters\n";
    // The cut is optional: without TEXT the command only shows that the tables load. Otherwise the
    // words are joined so that the boundaries stand out, as in "A / B / C" for three words.
    if (text) std::cout << unicode::joined(hmm.cut(*text), " / ") << "\n";
}

void runMandarinCatalog(commandline::CommandArguments& arguments) {
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    const auto catalog = velomir::MandarinPolyphoneCatalog::load(inputFile(file));
    std::cout << catalog.chars().size() << " characters, " << catalog.labels().size() << " labels\n";
    // One line per character, with pairs of label number and label after the colon. The two
    // dereferences rely on the catalog agreeing with itself: a character from chars() must have a
    // candidate list, and a number in that list must have a label.
    for (const auto& character : catalog.chars()) {
        std::string line = character + ":";
        for (const int label : *catalog.candidates(character)) line.append(" ").append(std::to_string(label)).append(" ").append(*catalog.label(label));
        std::cout << line << "\n";
    }
}

void runMandarinBertVocab(commandline::CommandArguments& arguments) {
    const std::filesystem::path file = arguments.positional("FILE");
    const auto text = arguments.optionalPositional();
    arguments.finish();
    const auto tokenizer = velomir::MandarinBertTokenizer::load(inputFile(file));
    // The special tokens' ids come from the loaded vocabulary, so they show whether the file is
    // laid out as the model expects.
    std::cout << tokenizer.vocab().size() << " tokens; [CLS] " << tokenizer.clsId() << ", [SEP] " << tokenizer.sepId()
              << ", [PAD] " << tokenizer.padId() << ", [UNK] " << tokenizer.unkId() << "\n";
    if (!text) return;
    std::vector<std::string> characters;
    // The tokenizer is given one string per user-perceived character, so a base character and its
    // combining marks stay together as one item.
    for (const auto character : unicode::graphemeClusters(*text)) characters.emplace_back(character);
    std::string ids;
    // The two extra places are for the [CLS] and [SEP] that BERT input puts around the text: three
    // characters ask for a length of 5. A smaller length would leave no room for the whole text.
    // inputIds is a member of the temporary that encode() returns, so the loop keeps that
    // temporary alive.
    for (const auto id : tokenizer.encode(characters, int(characters.size()) + 2).inputIds)
        ids.append(ids.empty() ? "" : " ").append(std::to_string(id));
    std::cout << ids << "\n";
}

// Loads the lexicon and prints its size; with TEXT it also shows which word would be taken at the
// start of the text.
void runMandarinLexicon(commandline::CommandArguments& arguments) {
    const std::filesystem::path file = arguments.positional("FILE");
    const auto text = arguments.optionalPositional();
    arguments.finish();
    const auto lexicon = velomir::MandarinCustomLexicon::load(inputFile(file));
    std::cout << lexicon.count() << " words, the longest of " << lexicon.maxKeyCharCount() << " characters\n";
    if (!text) return;
    std::vector<std::string> characters;
    for (const auto character : unicode::graphemeClusters(*text)) characters.emplace_back(character);
    // Position 0 limits the search to words that begin the text; a word further in is not found.
    // The characters are split as grapheme clusters, and match->length counts in that unit, not in
    // bytes.
    const auto match = lexicon.longestMatch(characters, 0);
    // No match is a normal answer, so the command prints a line and returns without an error.
    if (!match) {
        std::cout << "no word starts the text\n";
        return;
    }
    std::string line = "match of " + std::to_string(match->length) + " characters:";
    for (const auto& token : *match->tokens) {
        line += ' ';
        line += mandarinTokenText(token);
    }
    std::cout << line << "\n";
}

// Builds the polyphone model from the three files of one folder. The compiled CoreML model, the
// vocabulary and the character catalog have to belong together, since token ids and label numbers
// mean something only to the model they were made for.
std::shared_ptr<const velomir::MandarinG2pwModel> loadMandarinG2pw(const std::filesystem::path& folder) {
    coreml::MLModelConfiguration configuration;
    // Keeps CoreML off the GPU: the model may run on the CPU and the Neural Engine only.
    configuration.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    return std::make_shared<velomir::MandarinG2pwModel>(
        coreml::MLModel::load(folder / "g2pw.mlmodelc", configuration),
        velomir::MandarinBertTokenizer::load(inputFile(folder / "vocab.txt")),
        velomir::MandarinPolyphoneCatalog::load(inputFile(folder / "POLYPHONIC_CHARS.txt")), 512);
}

// Assembles the G2P from its parts: the two pinyin dictionaries are required, while the HMM
// tables, the g2pW model and the custom lexicon are each added only when present or asked for.
void runMandarinG2P(commandline::CommandArguments& arguments) {
    const auto assets = arguments.value("--assets");
    if (!assets) throw commandline::UsageError("zh-g2p needs --assets DIR");
    const auto lexiconFile = arguments.value("--lexicon");
    const auto g2pwFolder = arguments.value("--g2pw");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    const std::filesystem::path folder = *assets;
    // The HMM tables are optional, as the engine treats them: without them runs are read
    // character by character.
    std::optional<velomir::MandarinJiebaHmm> hmm;
    // Only the start table is looked for. Its presence stands for the whole set, and load() is
    // then called on the folder for the others as well.
    if (std::filesystem::exists(folder / "jieba_hmm_start.bin")) hmm.emplace(velomir::MandarinJiebaHmmTables::load(folder));
    // A null model pointer stands for "no g2pW", so the CoreML model is loaded only when --g2pw is
    // given. The HMM is moved in and must not be used afterwards.
    velomir::MandarinG2P g2p(loadMandarinDictionary(folder), std::move(hmm), g2pwFolder ? loadMandarinG2pw(*g2pwFolder) : nullptr);
    // The custom lexicon is set after construction and has to be in place before phonemize(), or
    // the user's words would not affect this text.
    if (lexiconFile) g2p.setCustomLexicon(velomir::MandarinCustomLexicon::load(inputFile(*lexiconFile)));
    std::cout << g2p.phonemize(text) << "\n";
}

}  // namespace

CommandGroup zhNumbersGroup() {
    return {"zh-numbers", "rewrites the numbers of Mandarin text as Chinese words",
            {{"zh-numbers TEXT", "prints TEXT with its dates, times, money, percentages, fractions and numbers read"}},
            runMandarinNumbers};
}

// "(none)" is an ordinary outcome of the command; only a TONE that is not a whole number is a
// usage error.
CommandGroup zhEncodeGroup() {
    return {"zh-encode", "encodes one pinyin syllable in the bopomofo codes of Kokoro's Mandarin voices",
            {{"zh-encode BASE TONE [--erhua]", "prints the code, or (none) when the tables cannot write BASE"}}, runMandarinEncode};
}

CommandGroup zhSandhiGroup() {
    return {"zh-sandhi", "applies Mandarin tone sandhi to a run of syllables",
            {{"zh-sandhi SYLLABLE...", "reads numbered pinyin (ni3 hao3) and prints the run with its tones changed"}},
            runMandarinSandhi};
}

CommandGroup zhParseNumberedGroup() {
    return {"zh-parse-numbered", "reads one syllable of numbered pinyin",
            {{"zh-parse-numbered PINYIN", "prints the base and the tone, or (none)"}}, runMandarinParseNumbered};
}

CommandGroup zhTonedGroup() {
    return {"zh-toned", "writes a bopomofo label's tone mark as a digit",
            {{"zh-toned LABEL", "prints the label with its tone digit"}}, runMandarinToned};
}

CommandGroup zhLoadDictGroup() {
    return {"zh-load-dict", "reads the two pinyin dictionaries",
            {{"zh-load-dict DIR", "reads DIR/pinyin_single.bin and DIR/pinyin_phrases.bin and prints their sizes"}},
            runMandarinLoadDictionary};
}

// TEXT is optional here as in zh-bert-vocab and zh-lexicon: without it the command is just a check
// that the files can be read.
CommandGroup zhLoadHmmGroup() {
    return {"zh-load-hmm", "reads the jieba HMM tables and cuts text into words",
            {{"zh-load-hmm DIR [TEXT]", "reads DIR/jieba_hmm_{start,trans,emit}.bin; prints TEXT's words, / between"}},
            runMandarinLoadHmm};
}

CommandGroup zhCatalogGroup() {
    return {"zh-catalog", "reads the g2pW polyphone catalog",
            {{"zh-catalog FILE", "reads a POLYPHONIC_CHARS.txt and prints each character's label numbers and labels"}},
            runMandarinCatalog};
}

CommandGroup zhBertVocabGroup() {
    return {"zh-bert-vocab", "reads the g2pW model's BERT vocabulary",
            {{"zh-bert-vocab FILE [TEXT]", "reads a vocab.txt, prints its special tokens and TEXT's token ids"}},
            runMandarinBertVocab};
}

CommandGroup zhLexiconGroup() {
    return {"zh-lexicon", "reads a Mandarin custom lexicon",
            {{"zh-lexicon FILE [TEXT]", "prints the lexicon's size and the longest word that starts TEXT, with its tokens"}},
            runMandarinLexicon};
}

// --assets and --g2pw name two separate folders, and each file in them is found by its fixed name;
// only the lexicon is given as a file of its own.
CommandGroup zhG2PGroup() {
    return {"zh-g2p", "turns Mandarin text into Kokoro's phoneme string",
            {{"zh-g2p --assets DIR [--lexicon FILE] [--g2pw DIR] TEXT",
              "reads the pinyin dictionaries and jieba tables from DIR, the user's lexicon and the g2pW\n"
              "      folder (g2pw.mlmodelc, vocab.txt, POLYPHONIC_CHARS.txt), and prints TEXT's phonemes"}},
            runMandarinG2P};
}

}  // namespace velomirdev

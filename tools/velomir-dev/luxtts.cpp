// luxtts-phonemize, luxtts-normalize, luxtts-tokenize: the LuxTTS front end, from English text
// to the phonemes and token ids its voice reads.
#include "Velomir/TTS/LuxTTS/LuxTtsEnglishNormalizer.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::LuxTtsG2p;

// Lets each stage of the LuxTTS text front end be looked at alone: splitting text into pieces and
// phonemes, writing out numbers and abbreviations, and turning phonemes into token ids. The three
// commands share no state, and one's printed output can be given to another by hand: the phoneme
// line is what the tokenizer command takes as its argument.
void printPieces(const std::string& text) {
    for (const auto& piece : LuxTtsG2p::pieces(LuxTtsG2p::rawTokens(text))) {
        // The end is exclusive: [3,8) covers five positions.
        const auto span = " [" + std::to_string(piece.start) + "," + std::to_string(piece.end) + ")";
        // A piece with no item is a mark. This test has to come first, since the branches below
        // dereference the item.
        if (!piece.item) {
            std::cout << "mark " << quotedPiece(piece.mark) << span << "\n";
        } else if (piece.item->kind == LuxTtsG2p::Item::Kind::hyph) {
            std::cout << "hyph";
            for (const auto& part : piece.item->parts) std::cout << " " << quotedPiece(part);
            std::cout << span << "\n";
        } else {
            std::cout << "word " << quotedPiece(piece.item->text) << span << "\n";
        }
    }
}

// Prints the phoneme line, after the list of pieces when --pieces is given.
void runPhonemize(commandline::CommandArguments& arguments) {
    const auto data = arguments.value("--data");
    const bool pieces = arguments.flag("--pieces");
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    // With --data both files are looked up by these fixed names in the folder; without it the
    // package's own data is loaded.
    const auto g2p = data ? LuxTtsG2p::load(inputFile(std::filesystem::path(*data) / "luxtts_en_us_lexicon.tsv.zz"),
                                            inputFile(std::filesystem::path(*data) / "luxtts_en_us_g2p_aux.json"))
                          : LuxTtsG2p::loadFromResources();
    // The pieces are cut from the normalized text, so their spans count positions there and not in
    // TEXT as typed. The phonemize call below gets TEXT itself.
    if (pieces) printPieces(LuxTtsG2p::normalizedText(text));
    std::cout << g2p.phonemize(text) << "\n";
}

void runNormalize(commandline::CommandArguments& arguments) {
    const auto text = arguments.positional("TEXT");
    arguments.finish();
    namespace normalizer = velomir::LuxTtsEnglishNormalizer;
    // Abbreviations are expanded first and the number passes then work on the expanded text.
    std::cout << normalizer::normalize(normalizer::expandAbbreviations(text)) << "\n";
}

void runTokenize(commandline::CommandArguments& arguments) {
    const auto tokens = arguments.value("--tokens");
    // There is no default vocabulary, so the option is required.
    if (!tokens) throw commandline::UsageError("luxtts-tokenize needs --tokens FILE");
    const auto phonemes = arguments.positional("PHONEMES");
    arguments.finish();
    const velomir::LuxTtsTokenizer tokenizer(inputFile(*tokens));
    std::cout << "pad " << tokenizer.padId() << "\n";
    std::string line;
    // The separator is empty while the line is, so ids 5, 9 and 12 give "5 9 12" with no leading
    // space. No ids at all give an empty line.
    for (const auto id : tokenizer.encode(phonemes)) line.append(line.empty() ? "" : " ").append(std::to_string(id));
    std::cout << line << "\n";
}

}  // namespace

CommandGroup luxTtsPhonemizeGroup() {
    return {"luxtts-phonemize",
            "prints the LuxTTS G2P's phonemes for English text",
            {{"luxtts-phonemize [--data DIR] [--pieces] TEXT",
              "prints TEXT's phoneme line, read with the package's G2P data or DIR's two files;\n"
              "      --pieces first lists the words, hyphenated words and marks of the normalized text"}},
            runPhonemize};
}

CommandGroup luxTtsNormalizeGroup() {
    return {"luxtts-normalize",
            "prints English text with numbers, money and abbreviations written out as LuxTTS reads them",
            {{"luxtts-normalize TEXT", "prints TEXT after the abbreviations and the eight number passes"}},
            runNormalize};
}

// The pad id is printed on a line of its own, ahead of the ids, so the last line holds just the
// encoded phonemes.
CommandGroup luxTtsTokenizeGroup() {
    return {"luxtts-tokenize",
            "prints the LuxTTS token ids of a phoneme string",
            {{"luxtts-tokenize --tokens FILE PHONEMES",
              "reads the vocabulary FILE (tokens.txt) and prints its pad id, then PHONEMES' ids;\n"
              "      unknown symbols are skipped with one warning"}},
            runTokenize};
}

}  // namespace velomirdev

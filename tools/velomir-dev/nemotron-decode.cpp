// nemotron-decode: multilingual Nemotron token ids as the recognizer turns them into text, with
// the language of the first language tag among them.
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

// Turns token ids given on the command line back into text and prints it together with the
// language found among them. The arguments are gathered first, then the optional metadata supplies
// the set of language tag ids, and that set goes into the tokenizer along with the vocabulary. A
// single decode over the whole id list yields both printed results, so the ids are never decoded
// piecemeal.
void runNemotronDecode(commandline::CommandArguments& arguments) {
    const auto metadata = arguments.value("--metadata");
    const std::filesystem::path vocabulary = arguments.positional("TOKENIZER.json");
    std::vector<std::int64_t> ids;
    // Takes words until none are left, so an empty id list is accepted and still reaches decode.
    while (const auto word = arguments.optionalPositional()) {
        const auto id = velomir::parseTokenId(*word);
        if (!id) throw commandline::UsageError("a token id is a whole number, not '" + *word + "'");
        ids.push_back(*id);
    }
    arguments.finish();
    inputFile(vocabulary);
    std::set<std::int64_t> tags;
    // Only the tag ids are kept from the loaded configuration; without --metadata the set stays
    // empty.
    if (metadata) tags = velomir::NemotronMultilingualStreamingConfig::load(inputFile(*metadata)).langTagTokenIds;
    // The set is moved into the tokenizer, so tags must not be read after this line.
    const velomir::NemotronMultilingualTokenizer tokenizer(vocabulary, std::move(tags));
    const auto decoded = tokenizer.decode(ids);
    std::cout << "text " << quotedPiece(decoded.text) << "\n";
    if (decoded.detectedLanguage)
        std::cout << "language " << quotedPiece(*decoded.detectedLanguage) << "\n";
    else
        std::cout << "no language\n";
}

}  // namespace

CommandGroup nemotronDecodeGroup() {
    return {"nemotron-decode",
            "multilingual Nemotron token ids as text and the spoken language",
            {{"nemotron-decode TOKENIZER.json [--metadata METADATA.json] [ID...]",
              "\"text \"TEXT\"\" and \"language \"CODE\"\" (or \"no language\") of the ids, the language tags\n"
              "      being the lang_tag_token_ids of the multilingual METADATA.json (none without it)"}},
            runNemotronDecode};
}

}  // namespace velomirdev

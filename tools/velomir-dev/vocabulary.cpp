// vocabulary: a custom vocabulary file as the package loads it, and with --ctc its terms' CTC
// token ids from the CTC keyword model set fetched from the hub.
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::numberDescription;

// Joins the names with ", ", leaving the separator out while the string is still empty, so none
// leads the list. Both the usage text and the error for an unknown --ctc value use it, and so
// agree with the variants the package offers.
std::string variantNames() {
    std::string names;
    for (const auto variant : velomir::allCtcModelVariants())
        names += (names.empty() ? "" : ", ") + std::string(velomir::rawValue(variant));
    return names;
}

// Each id brings its own leading space, so the result can follow a label directly: 5 and 12 give "
// 5 12", and an empty list gives nothing.
std::string ids(const std::vector<int>& list) {
    std::string text;
    for (int id : list) text.append(" ").append(std::to_string(id));
    return text;
}

// The thresholds share the first line, and each term then gets one line of its own. Optional parts
// are printed only when present, so a missing label means the term has no such value, not that it
// is zero.
void printContext(const velomir::CustomVocabularyContext& context) {
    std::cout << "alpha " << numberDescription(context.alpha) << " minCtcScore " << numberDescription(context.minCtcScore)
              << " minSimilarity " << numberDescription(context.minSimilarity) << " minCombinedConfidence "
              << numberDescription(context.minCombinedConfidence) << " minTermLength " << context.minTermLength << "\n";
    for (const auto& term : context.terms) {
        std::cout << "term " << quotedPiece(term.text);
        if (term.weight) std::cout << " weight " << numberDescription(*term.weight);
        // Presence is tested, not length: a term whose alias list exists but is empty still prints
        // the bare label.
        if (term.aliases) {
            std::cout << " aliases";
            for (const auto& alias : *term.aliases) std::cout << " " << quotedPiece(alias);
        }
        if (term.tokenIds) std::cout << " tokenIds" << ids(*term.tokenIds);
        if (term.ctcTokenIds) std::cout << " ctcTokenIds" << ids(*term.ctcTokenIds);
        if (term.minSimilarity) std::cout << " minSimilarity " << numberDescription(*term.minSimilarity);
        std::cout << "\n";
    }
}

// The variant name is resolved before the input file is looked at or anything is loaded, so a
// mistyped --ctc value costs no fetch.
void runVocabulary(commandline::CommandArguments& arguments) {
    const auto variantName = arguments.value("--ctc");
    const bool offline = arguments.flag("--offline");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    std::optional<velomir::CtcModelVariant> variant;
    if (variantName) {
        variant = velomir::ctcModelVariantFromRawValue(*variantName);
        if (!variant) throw commandline::UsageError("unknown CTC model '" + *variantName + "' (one of " + variantNames() + ")");
    }
    inputFile(file);
    // Has to come before the load below, since loadWithCtcTokens may turn to the hub for its
    // models and would otherwise do so before the mode is set.
    if (offline) velomir::ModelHub::setOfflineMode(true);
    // The loader returns a pair, of which only the context is printed. The pair is a temporary
    // that lives until the full expression ends, so the reference passed to printContext stays
    // valid during the call.
    if (variant)
        printContext(velomir::CustomVocabularyContext::loadWithCtcTokens(file, *variant).first);
    else
        printContext(velomir::CustomVocabularyContext::load(file));
}

}  // namespace

// The usage text is put together on each call because it includes variantNames().
CommandGroup vocabularyGroup() {
    return {"vocabulary",
            "reads a custom vocabulary file (CustomVocabularyContext), with --ctc its terms' CTC token ids",
            {{"vocabulary FILE [--ctc VARIANT] [--offline]",
              "prints the thresholds, then a line per kept term: \"term \"TEXT\" [weight W] [aliases \"A\"...]\n"
              "      [tokenIds ID...] [ctcTokenIds ID...] [minSimilarity S]\"; VARIANT is one of " + variantNames() + "\n"
              "      (its models are fetched once into the models folder); --offline forbids the hub"}},
            runVocabulary};
}

}  // namespace velomirdev

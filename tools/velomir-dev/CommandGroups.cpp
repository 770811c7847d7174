// The one table of the driver's command groups. A new group is a file of its own defining its
// CommandGroup function, declared and given a row here.
#include "tools/velomir-dev/CommandGroup.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <system_error>

namespace velomirdev {

// The groups' functions are declared here and not in a header, so this file and the one defining a
// group must agree on the name. A row in the table whose function is defined nowhere fails when
// the program is linked.
CommandGroup writeBundlesGroup();
CommandGroup writeRecordingGroup();
CommandGroup transcribeGroup();
CommandGroup vadGroup();
CommandGroup diarizeGroup();
CommandGroup diarizeStreamGroup();
CommandGroup speakersGroup();
CommandGroup derGroup();
CommandGroup derMaskGroup();
CommandGroup sayGroup();
CommandGroup modelGroup();
CommandGroup streamGroup();
CommandGroup nemotronConfigGroup();
CommandGroup nemotronDecodeGroup();
CommandGroup vocabularyGroup();
CommandGroup spotGroup();
CommandGroup ctcDecodeGroup();
CommandGroup campPlusGroup();
CommandGroup timelineGroup();
CommandGroup canaryGroup();
CommandGroup cohereGroup();
CommandGroup paraformerGroup();
CommandGroup senseVoiceGroup();
CommandGroup tnGroup();
CommandGroup nemotronMultilingualGroup();
CommandGroup sortformerConfigGroup(), sortformerUnitsGroup(), sortformerStreamGroup();
CommandGroup variantsGroup();
CommandGroup lseendGroup();
CommandGroup sortformerOfflineGroup();
CommandGroup sessionGroup();
CommandGroup nemotron3VariantGroup(), nemotron3Group(), nemotron3SegmentsGroup();
CommandGroup sayAsGroup(), ssmlGroup(), enNormalizeGroup(), presetGroup(), cacheRootGroup();
CommandGroup luxTtsPhonemizeGroup(), luxTtsNormalizeGroup(), luxTtsTokenizeGroup();
CommandGroup enLexiconGroup(), g2pGroup(), multilingualG2PGroup(), enPhonemizeGroup();
CommandGroup lexiconLoadGroup(), nonLatinGroup(), spanishG2PGroup(), spanishWordGroup();
CommandGroup chooseGroup();
CommandGroup kokoroImportGroup();
CommandGroup parakeetGroup();
CommandGroup jaValidateGroup(), jaLookupGroup(), jaTokenizeGroup(), jaDigitsGroup(), jaPreprocessGroup(),
    jaNormalizeForLanguageGroup(), jaKanaGroup(), jaG2PGroup();
CommandGroup frenchRuleGroup(), frenchG2PGroup();
CommandGroup zhNumbersGroup(), zhEncodeGroup(), zhSandhiGroup(), zhParseNumberedGroup(), zhTonedGroup(), zhLoadDictGroup(),
    zhLoadHmmGroup(), zhCatalogGroup(), zhBertVocabGroup(), zhLexiconGroup(), zhG2PGroup();

// The table is built on the first call and kept until the program ends, so references and pointers
// to its rows stay valid. Building it inside the function also means that no group's function runs
// before main() unless something asks for the table that early. The order of the rows is the order
// of the help listing.
const std::vector<CommandGroup>& commandGroups() {
    static const std::vector<CommandGroup> groups = {
        writeBundlesGroup(), writeRecordingGroup(), transcribeGroup(), vadGroup(), diarizeGroup(), speakersGroup(),
        derGroup(), derMaskGroup(), sayGroup(), modelGroup(), streamGroup(), nemotronConfigGroup(), nemotronDecodeGroup(),
        vocabularyGroup(), spotGroup(), ctcDecodeGroup(),
        campPlusGroup(), timelineGroup(),
        diarizeStreamGroup(),
        canaryGroup(), cohereGroup(), paraformerGroup(),
        senseVoiceGroup(),
        tnGroup(),
        nemotronMultilingualGroup(),
        sortformerConfigGroup(), sortformerUnitsGroup(), sortformerStreamGroup(), lseendGroup(),
        variantsGroup(),
        sortformerOfflineGroup(),
        sessionGroup(),
        nemotron3VariantGroup(), nemotron3Group(), nemotron3SegmentsGroup(),
        sayAsGroup(), ssmlGroup(), enNormalizeGroup(), presetGroup(), cacheRootGroup(),
        luxTtsPhonemizeGroup(), luxTtsNormalizeGroup(), luxTtsTokenizeGroup(),
        enLexiconGroup(), g2pGroup(), multilingualG2PGroup(), enPhonemizeGroup(),
        lexiconLoadGroup(), nonLatinGroup(), spanishG2PGroup(), spanishWordGroup(),
        chooseGroup(),
        kokoroImportGroup(),
        parakeetGroup(),
        jaValidateGroup(), jaLookupGroup(), jaTokenizeGroup(), jaDigitsGroup(), jaPreprocessGroup(),
        jaNormalizeForLanguageGroup(), jaKanaGroup(), jaG2PGroup(),
        frenchRuleGroup(), frenchG2PGroup(),
        zhNumbersGroup(), zhEncodeGroup(), zhSandhiGroup(), zhParseNumberedGroup(), zhTonedGroup(), zhLoadDictGroup(),
        zhLoadHmmGroup(), zhCatalogGroup(), zhBertVocabGroup(), zhLexiconGroup(), zhG2PGroup(),
    };
    return groups;
}

// Compares whole names, case included, from the top of the table, so of two rows with the same
// name only the first could be reached. The result points into the static table and needs no
// freeing. An unknown name gives nullptr, which the caller must test before use.
const CommandGroup* findCommandGroup(std::string_view name) {
    for (const auto& group : commandGroups())
        if (group.name == name) return &group;
    return nullptr;
}

std::filesystem::path inputFile(const std::filesystem::path& file) {
    std::error_code error;
    // The overloads taking an error_code do not throw filesystem_error, so a path that cannot be
    // examined does not end the command with the library's own wording.
    if (!std::filesystem::exists(file, error)) throw std::runtime_error("no such file: " + file.string());
    // Only folders are turned away here. Something that is neither a folder nor a regular file,
    // such as a pipe, passes.
    if (std::filesystem::is_directory(file, error)) throw std::runtime_error("a folder, not a file: " + file.string());
    return file;
}

// The path is checked first so that a missing file or a folder gets inputFile's message. Of the
// errors from reading, only the one for size is reworded; others reach the caller as they are.
std::string inputText(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
    inputFile(file);
    try {
        return foundation::readFileText(file, maximumBytes);
    } catch (const foundation::FileTooLargeError&) {
        // Shifting by 20 bits turns bytes into whole MiB, rounding down: the default limit of
        // 67108864 bytes is printed as 64.
        throw std::runtime_error(file.string() + " is larger than " + std::to_string(maximumBytes >> 20) + " MiB");
    }
}

std::string quotedPiece(const std::string& piece) {
    return nlohmann::json(piece).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bracketedTerms(const std::vector<std::string>& terms) {
    std::string text;
    // The separator goes before a term once there is text already: "Kubernetes" is added bare,
    // then ", Velomir". An empty list leaves the text empty and gives "[]".
    for (const auto& term : terms) text += (text.empty() ? "" : ", ") + term;
    return "[" + text + "]";
}

}  // namespace velomirdev

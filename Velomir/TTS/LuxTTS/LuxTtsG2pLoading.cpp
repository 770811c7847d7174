// Reading the G2P's two data files into the immutable record.
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "Platform/Foundation/DataCompression.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/PackageResources.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

namespace velomir {
namespace {

using nlohmann::json;

// Built in one place so that each failed shape check reports the same message, which the tests
// compare in full.
LuxTtsError malformedAux() { return LuxTtsError::tokenizerFailed("malformed G2P aux JSON"); }

// The file's bytes, refused with `what` when it holds more than `maximum` bytes.
std::vector<std::uint8_t> boundedFileBytes(const std::filesystem::path& file, std::size_t maximum,
                                           std::string_view what) {
    // Just the size error is translated. Other read failures, such as a missing file, pass through
    // to the caller with the type the file layer gave them.
    try {
        return foundation::readFileBytes(file, maximum);
    } catch (const foundation::FileTooLargeError& error) {
        throw LuxTtsError::tokenizerFailed(std::string(what) + " holds " + std::to_string(error.size()) +
                                           " bytes, more than " + std::to_string(maximum));
    }
}

// A column past the end of the line and an empty column both come back as nullopt, so a short line
// and one padded with tabs give equal rows.
std::optional<std::string> optionalField(const std::vector<std::string_view>& fields, std::size_t index) {
    if (index >= fields.size() || fields[index].empty()) return std::nullopt;
    return std::string(fields[index]);
}

// A member of another type counts as absent: a phrase with `"start": 5` loads with no start
// variant instead of failing the file.
std::optional<std::string> stringMember(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool isObjectOfStrings(const json& value) {
    if (!value.is_object()) return false;
    for (const auto& member : value) if (!member.is_string()) return false;
    return true;
}

bool isArrayOfStrings(const json& value) {
    if (!value.is_array()) return false;
    for (const auto& member : value) if (!member.is_string()) return false;
    return true;
}

// The four members of the aux file, each of its shape; anything else fails as malformed.
void checkAuxShape(const json& aux) {
    // This test comes first because the later `at` calls need an object. A discarded parse result
    // is not an object either, so text that is not JSON ends here.
    if (!aux.is_object()) throw malformedAux();
    for (const char* name : {"phrases", "homographs", "flag_sets", "letters"})
        if (!aux.contains(name) || !aux.at(name).is_object()) throw malformedAux();
    // A range-for over a JSON object visits its values, not its keys, so these loops check what
    // each phrase, word or set maps to.
    for (const auto& phrase : aux.at("phrases")) if (!phrase.is_object()) throw malformedAux();
    for (const auto& readings : aux.at("homographs")) if (!isObjectOfStrings(readings)) throw malformedAux();
    for (const auto& set : aux.at("flag_sets")) if (!isArrayOfStrings(set)) throw malformedAux();
    if (!isObjectOfStrings(aux.at("letters"))) throw malformedAux();
}

// Gives the union of the named sets. A name the file lacks adds nothing, so its set ends up empty.
// The unchecked string conversion relies on checkAuxShape having passed.
std::set<std::string> flagSet(const json& flagSets, std::initializer_list<const char*> names) {
    std::set<std::string> words;
    for (const char* name : names)
        if (const auto found = flagSets.find(name); found != flagSets.end())
            for (const auto& word : *found) words.insert(unicode::normalizedNFC(word.get<std::string>()));
    return words;
}

}  // namespace

LuxTtsG2p LuxTtsG2p::loadFromResources() {
    const auto lexicon = packageResource(lexiconResource, lexiconExtension);
    // The aux file is looked up only once the lexicon is found; missing either one gives the same
    // error.
    const auto aux = lexicon ? packageResource(auxResource, auxExtension) : std::nullopt;
    if (!lexicon || !aux) throw LuxTtsError::tokenizerFailed("bundled G2P resources missing");
    return load(*lexicon, *aux);
}

LuxTtsG2p LuxTtsG2p::load(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL) {
    const auto compressed = boundedFileBytes(lexiconURL, maximumCompressedLexiconBytes, "lexicon file");
    std::vector<std::uint8_t> inflated;
    try {
        // The size bound passed here is separate from the one on the file, since a small
        // compressed file can inflate to a very large one.
        inflated = foundation::decompressedData(compressed, foundation::CompressionAlgorithm::zlib, maximumLexiconBytes);
    } catch (const std::exception& error) {
        throw LuxTtsError::tokenizerFailed(std::string("cannot decompress lexicon: ") + error.what());
    }
    // Both text views borrow from buffers local to this function. fromTexts copies the fields it
    // keeps into strings of its own before those buffers go.
    const std::string_view lexicon(reinterpret_cast<const char*>(inflated.data()), inflated.size());
    if (!unicode::isValidUTF8(lexicon)) throw LuxTtsError::tokenizerFailed("lexicon is not UTF-8");
    const auto auxBytes = boundedFileBytes(auxURL, maximumAuxBytes, "G2P aux file");
    return fromTexts(lexicon, std::string_view(reinterpret_cast<const char*>(auxBytes.data()), auxBytes.size()));
}

LuxTtsG2p LuxTtsG2p::fromTexts(std::string_view lexicon, std::string_view auxJSON) {
    LuxTtsG2p g2p;
    // Capacity set aside up front to spare regrowth; it is not a limit on the rows.
    g2p.entries_.reserve(140000);
    std::size_t start = 0;
    while (start < lexicon.size()) {
        auto end = lexicon.find('\n', start);
        if (end == std::string_view::npos) end = lexicon.size();
        const auto line = lexicon.substr(start, end - start);
        // A last line without a newline has `end` at the text's size, so `start` moves one past it
        // and the loop stops.
        start = end + 1;
        std::vector<std::string_view> fields;
        // Empty fields are kept so that columns hold their positions: `two\tA\t\tB` splits into
        // "two", "A", "" and "B", and B stays in column 3.
        for (std::size_t from = 0;;) {
            const auto tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        if (fields.size() < 2) continue;  // an empty line or one without a tab
        // Column 1 is taken even when empty, while columns 2 to 7 are optional. Further columns
        // are ignored.
        Row row{std::string(fields[1]), optionalField(fields, 2), optionalField(fields, 3), optionalField(fields, 4),
                optionalField(fields, 5), optionalField(fields, 6), optionalField(fields, 7)};
        // Keys are normalized but not case-folded, so "same" and "Same" are two entries, while a
        // repeated key takes the later row.
        g2p.entries_.insert_or_assign(unicode::normalizedNFC(fields[0]), std::move(row));
    }

    const json aux = json::parse(auxJSON, nullptr, false);  // not JSON: discarded, then refused as malformed
    // Has to run before the reads below, whose `at` and `get` calls would otherwise throw the JSON
    // library's own errors.
    checkAuxShape(aux);
    for (const auto& [key, phrase] : aux.at("phrases").items()) {
        // The initializer is positional, so the names must stay in the order of PhraseEntry's
        // fields.
        PhraseEntry entry{stringMember(phrase, "mid"),   stringMember(phrase, "midcap"), stringMember(phrase, "final"),
                          stringMember(phrase, "vowel"), stringMember(phrase, "start"),  stringMember(phrase, "startcap"),
                          stringMember(phrase, "r"), false, {}};
        // Flags count only as an array. A bare string is ignored, and an element that is not a
        // string simply compares unequal.
        if (const auto flags = phrase.find("flags"); flags != phrase.end() && flags->is_array())
            for (const auto& flag : *flags) entry.atEndOnly = entry.atEndOnly || flag == "$atend";
        // Repeated spaces give no empty words, so "as  well as" counts as three words although its
        // key keeps both spaces.
        entry.flagWords = unicode::splitOmittingEmpty(key, ' ');
        g2p.maxPhraseLength_ = std::max(g2p.maxPhraseLength_, static_cast<int>(entry.flagWords.size()));
        g2p.phrases_.insert_or_assign(unicode::normalizedNFC(key), std::move(entry));
    }
    const auto& flagSets = aux.at("flag_sets");
    g2p.verbf_ = flagSet(flagSets, {"verbf"});
    g2p.verbsf_ = flagSet(flagSets, {"verbsf"});
    g2p.nounf_ = flagSet(flagSets, {"nounf"});
    g2p.pastf_ = flagSet(flagSets, {"pastf"});
    g2p.verbextend_ = flagSet(flagSets, {"verbextend"});
    g2p.pauseWords_ = flagSet(flagSets, {"pause", "brk"});
    g2p.allcapsWords_ = flagSet(flagSets, {"allcaps", "abbrev"});
    for (const auto& [word, readings] : aux.at("homographs").items()) {
        // Two spellings that normalize to the same word share one entry, and their readings are
        // merged into it.
        auto& held = g2p.homographs_[unicode::normalizedNFC(word)];
        for (const auto& [tag, pronunciation] : readings.items()) held[tag] = pronunciation.get<std::string>();
    }
    for (const auto& [letter, name] : aux.at("letters").items())
        g2p.letters_[unicode::normalizedNFC(letter)] = name.get<std::string>();
    return g2p;
}

}  // namespace velomir

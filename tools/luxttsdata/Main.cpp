// quendra-luxtts-data --words FILE --espeak PROGRAM --tables FOLDER OUT: writes the LuxTTS G2P
// data the package ships into OUT: the lexicon of FILE's words (a wamerican word list) as
// espeak-ng reads them, and the aux file of FOLDER's tables (heteronyms.tsv, g2p_tables.json).
// Prints what it made and every symbol it had to change to fit the voice's vocabulary.
#include "Platform/Foundation/FileIO.hpp"
#include "tools/luxttsdata/AuxBuilder.hpp"
#include "tools/luxttsdata/EspeakReadings.hpp"
#include "tools/luxttsdata/LexiconBuilder.hpp"
#include "tools/luxttsdata/ResourceFiles.hpp"

#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

// Copies the bytes one for one, with no decoding or newline conversion.
std::string readText(const std::filesystem::path& file) {
    const auto bytes = foundation::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

// Computes the words, rows and aux text in full before writing, so an exception on the way leaves
// the files in `out` as they were. `options` must hold all three keys, since at() throws for an
// absent one; main checks that first.
int run(const std::map<std::string, std::string>& options, const std::filesystem::path& out) {
    const std::filesystem::path program = options.at("--espeak");
    const luxttsdata::RunningReader reader;
    // The lambdas capture `reader` and `program` by reference, so both have to outlive `sources`.
    const luxttsdata::ReadingSources sources{
        .running = [&](std::string_view text) { return reader.read(text); },
        .clauseFinal = [&](const std::vector<std::string>& words) {
            return luxttsdata::clauseFinalReadings(program, words);
        }};
    const std::filesystem::path tables = options.at("--tables");
    const auto tablesJSON = readText(tables / "g2p_tables.json");
    const auto heteronyms = luxttsdata::parseHeteronyms(readText(tables / "heteronyms.tsv"));
    const auto words =
        luxttsdata::headwords(readText(options.at("--words")), luxttsdata::tableWords(tablesJSON, heteronyms));
    // The same mapper goes to the lexicon step and the aux step, and its tallies are what the
    // summary prints.
    luxttsdata::SymbolMapper symbols;
    const auto rows = luxttsdata::lexiconRows(words, sources, symbols);
    const auto aux = luxttsdata::auxJSON(tablesJSON, heteronyms, sources, symbols);
    luxttsdata::writeG2pFiles(out, luxttsdata::lexiconText(rows), aux);

    std::size_t positional = 0;
    // A row counts once, however many of its three position forms are filled.
    for (const auto& row : rows) positional += row.final.empty() && row.vowel.empty() && row.rvar.empty() ? 0 : 1;
    std::cout << "LuxTTS lexicon: " << rows.size() << " headwords (" << positional << " with position forms) of "
              << words.size() << " words; symbols outside the voice's vocabulary: " << symbols.replacedCount()
              << " replaced, " << symbols.droppedCount() << " dropped\n";
    for (const auto& [symbol, change] : symbols.changes())
        std::cout << "  " << symbol << " -> " << (change.replacement.empty() ? "(dropped)" : change.replacement)
                  << ": " << change.count << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    std::filesystem::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option takes the next argument whatever it looks like, and a repeated option keeps
        // its last value. An option at the very end has no value and falls through to the error
        // branch.
        if ((argument == "--words" || argument == "--espeak" || argument == "--tables") && i + 1 < argc) {
            options[argument] = argv[++i];
        } else if (out.empty() && !argument.starts_with("--")) {
            out = argument;
        } else {
            // An empty `out` doubles as the error mark: an unknown option, a missing value or a
            // second positional argument clears it and ends the scan, which leads to the usage
            // text.
            out.clear();
            break;
        }
    }
    // Only the three known names can enter `options`, so a size of 3 means each was given.
    if (out.empty() || options.size() != 3) {
        std::cerr << "usage: quendra-luxtts-data --words FILE --espeak PROGRAM --tables FOLDER OUT\n";
        return 2;
    }
    // Exit status 1 stands for a failed run, 2 for a wrong command line.
    try {
        return run(options, out);
    } catch (const std::exception& error) {
        std::cerr << "quendra-luxtts-data: " << error.what() << "\n";
        return 1;
    }
}

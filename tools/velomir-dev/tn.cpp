// tn: the text-normalization library (TextNorm) through its C interface and its grammar engine.
#include "TextNorm/fst/CaseTable.hpp"
#include "TextNorm/fst/MemberFacts.hpp"
#include "TextNorm/fst/engine.hpp"
#include "TextNorm/fst/mod.hpp"
#include "TextNorm/fst/normalizers.hpp"
#include "TextNorm/itn/en/cardinal.hpp"
#include "TextNorm/itn/en/passes.hpp"
#include "TextNorm/lib/spans.hpp"
#include "TextNorm/lib/textnorm.h"
#include "TextNorm/tn/en/mod.hpp"
#include "TextNorm/tn/en/passes.hpp"
#include "Velomir/TextNormalizer/TextNormalizer.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <fstream>

#include <iostream>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace velomirdev {
namespace {

using textnorm::fst::GrammarMember;

// TEXT as given, or standard input for "-" (at most 16 MiB, and no NUL byte: the C interface
// takes text that ends at its first one, so whatever followed would go unread).
std::string textArgument(const std::string& word) {
    // Only the exact word "-" selects standard input; text that merely starts with a dash is
    // returned as it is.
    if (word != "-") return word;
    constexpr std::size_t maximumBytes = 16u << 20;
    std::string text;
    char buffer[65536];
    // A read that meets the end of input fails but may still have delivered bytes, hence the
    // gcount test. With 70000 bytes, the first read fills 65536, the second fails with 4464 still
    // to append, and the third delivers none and ends the loop.
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(std::cin.gcount()));
        // Checked after each append, so the text held can pass the limit by at most one buffer
        // before the error. Exactly 16777216 bytes are accepted.
        if (text.size() > maximumBytes) throw std::runtime_error("standard input is larger than 16 MiB");
    }
    // The reported position counts from 0. Only standard input needs the check, as a command-line
    // argument already ends at its first NUL.
    if (const auto nul = text.find('\0'); nul != std::string::npos)
        throw std::runtime_error("standard input holds a NUL byte (at byte " + std::to_string(nul) +
                                 "); the text must not hold one");
    return text;
}

// An absent answer is a normal result here and does not fail the command, in contrast to the NULL
// handled by printOwned. An empty answer prints an empty line, so the two can be told apart.
void printAnswer(const std::optional<std::string>& answer) { std::cout << answer.value_or("(none)") << "\n"; }

// Prints a string the C interface returned and gives it back; NULL prints "(null)" and fails.
void printOwned(char* result, const char* function) {
    // The marker goes to standard output before the throw, so the output shows the NULL as well as
    // the failing status.
    if (!result) {
        std::cout << "(null)\n";
        throw std::runtime_error(std::string(function) + " returned NULL");
    }
    std::cout << result << "\n";
    // The string belongs to this function once passed in, so a caller must not use or free it
    // afterwards. It has to be printed before this line.
    nemo_free_string(result);
}

// Turns the null pointer for an unknown code into a usage error, so callers can use the result
// without a test. The reference is to the normalizer that the lookup points at, not to a copy.
const textnorm::fst::GrammarNormalizer& normalizerArgument(const std::string& code) {
    const auto* normalizer = textnorm::fst::normalizerFor(code);
    if (!normalizer) throw commandline::UsageError("no language '" + code + "' (de, en, es, fr, hi, ja, zh)");
    return *normalizer;
}

// Gives two members, or three when the language has a postprocessing grammar. runStressLoad uses
// the list to know whose load counts to check.
std::vector<GrammarMember> membersOf(const textnorm::fst::GrammarNormalizer& normalizer) {
    std::vector<GrammarMember> members{normalizer.classify, normalizer.verbalize};
    if (normalizer.postprocess) members.push_back(*normalizer.postprocess);
    return members;
}

void runFst(commandline::CommandArguments& arguments) {
    const auto lang = arguments.positional("LANG");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // The C function takes the text first and the language second, the reverse of the command
    // line.
    printOwned(nemo_tn_fst(text.c_str(), lang.c_str()), "nemo_tn_fst");
}

void runClassify(commandline::CommandArguments& arguments) {
    const auto& normalizer = normalizerArgument(arguments.positional("LANG"));
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // Runs the classify grammar alone through the engine, without the verbalize step, so the
    // tagging itself can be seen.
    printAnswer(textnorm::fst::apply_grammar(textnorm::fst::grammar(normalizer.classify), text));
}

void runApply(commandline::CommandArguments& arguments) {
    const std::filesystem::path file = arguments.positional("GRAMMAR");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // The path is checked before its bytes are read, and both come after the arguments are
    // settled.
    inputFile(file);
    const std::string bytes = inputText(file);
    // The span is only a view of bytes, so bytes has to stay alive and unchanged while the grammar
    // is read from it.
    const auto member = std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Declared outside the try because it is used after it. Only the reading is guarded, so an
    // error from applying the grammar is not reported as a bad file.
    textnorm::fst::GrammarHandle grammar;
    try {
        grammar = textnorm::fst::readGrammarMember(member);
    } catch (const textnorm::fst::GrammarFileError& error) {
        throw std::runtime_error(file.string() + " is no grammar: " + error.what());
    }
    printAnswer(textnorm::fst::apply_grammar(*grammar, text));
}

// Every member the library would load, as its bytes say: the same 16 names, whatever the folder.
void runGrammarInfo(commandline::CommandArguments& arguments) {
    arguments.finish();
    bool allMeetTheFormat = true;
    // The index is cast straight to GrammarMember, which relies on the enumerators running from 0
    // to grammarMemberCount - 1 without gaps.
    for (std::size_t index = 0; index < textnorm::fst::grammarMemberCount; ++index) {
        const auto member = static_cast<GrammarMember>(index);
        const auto name = textnorm::fst::memberFileName(member);
        const auto facts = textnorm::fst::readMemberFacts(textnorm::fst::memberBytes(member));
        // Without facts there is nothing to describe, and the dereferences below would be invalid.
        // The member is reported and the loop goes on, so one bad member doesn't hide the others.
        if (!facts) {
            std::cout << name << ": not a gzip member of an OpenFst binary transducer\n";
            allMeetTheFormat = false;
            continue;
        }
        std::cout << textnorm::fst::describe(name, *facts) << "\n";
        // A member passes when its format suits the engine and the name stored in it equals its
        // file name. The running value comes first in the chain, so one failure stays recorded
        // while later members are still described.
        allMeetTheFormat = allMeetTheFormat && facts->meetsEngineFormat() && facts->storedName == name;
    }
    if (!allMeetTheFormat) throw std::runtime_error("a grammar member is not in the format the engine reads");
}

// The language's case table through its grammars: every row's output, and every token the
// classify grammar writes read back and verbalized (CaseTable.hpp).
void runCases(commandline::CommandArguments& arguments) {
    const auto table = arguments.value("--table");
    const auto code = arguments.positional("LANG");
    arguments.finish();
    const auto& normalizer = normalizerArgument(code);
    // The code is joined into a file name, so "de" reads de.tsv in the folder fixed at build time
    // by TEXTNORM_CASE_FOLDER. This comes after normalizerArgument, so an unknown code is reported
    // as such and not as a missing file. --table replaces the path but not the language.
    const std::filesystem::path file =
        table ? std::filesystem::path(*table) : std::filesystem::path(TEXTNORM_CASE_FOLDER) / (code + ".tsv");
    inputFile(file);
    const auto rows = textnorm::fst::readCaseTable(file);
    const auto& postprocess = normalizer.postprocess;
    // The grammars are fetched once and shared by all rows. The postprocess entry is a null
    // pointer for a language that has no such grammar.
    const textnorm::fst::LoadedGrammars grammars{textnorm::fst::grammar(normalizer.classify),
                                                 textnorm::fst::grammar(normalizer.verbalize),
                                                 postprocess ? &textnorm::fst::grammar(*postprocess) : nullptr,
                                                 normalizer.joiner};
    std::size_t passed = 0;
    for (const auto& row : rows) {
        const auto outcome = textnorm::fst::checkCase(grammars, row);
        // A row passes when it has no faults. One with two faults prints two lines but lowers the
        // pass count by one.
        if (outcome.faults.empty()) {
            ++passed;
            continue;
        }
        for (const auto& fault : outcome.faults)
            std::cout << file.filename().string() << ":" << row.line << ": \"" << row.input << "\" " << fault << "\n";
    }
    std::cout << code << ": " << passed << " of " << rows.size() << " cases pass\n";
    // An empty table would otherwise succeed, as 0 of 0 rows match, so it is treated as a failure
    // of its own.
    if (passed != rows.size() || rows.empty()) throw std::runtime_error("the case table of '" + code + "' does not pass");
}

void runVersion(commandline::CommandArguments& arguments) {
    arguments.finish();
    const char* first = nemo_version();
    const char* second = nemo_version();
    // Compares the addresses, not the characters: two equal strings at different places count as
    // different. Neither pointer is freed here.
    std::cout << first << "\n" << (first == second ? "same-pointer" : "different-pointers") << "\n";
    if (first != second) throw std::runtime_error("nemo_version returned two pointers");
}

// Every thread normalizes at the same moment, so the language's cells are asked for at once.
void runStressLoad(commandline::CommandArguments& arguments) {
    const auto threads = arguments.value("--threads");
    const auto count = static_cast<int>(threads ? commandline::numberOption(*threads, "--threads", 1, 256) : 8);
    const auto code = arguments.positional("LANG");
    arguments.finish();
    const auto& normalizer = normalizerArgument(code);
    // The latch count has to equal the number of threads started below, since each arrives once.
    // With fewer arrivals than the count, all of them would wait forever.
    std::latch start(count);
    std::vector<std::jthread> workers;
    for (int index = 0; index < count; ++index)
        workers.emplace_back([&] {
            // Holds each worker until the last has arrived, so the calls overlap instead of
            // running one after another as threads start up.
            start.arrive_and_wait();
            // The normalized text is of no interest, so it is handed back at once; what the run
            // leaves behind is the load counts.
            nemo_free_string(nemo_tn_fst("", code.c_str()));
        });
    // Destroying a std::jthread joins it, so after this line all workers have finished. The counts
    // below must not be read earlier, while a load could still be under way.
    workers.clear();
    bool once = true;
    for (const auto member : membersOf(normalizer)) {
        const int loads = textnorm::fst::loadCount(member);
        std::cout << textnorm::fst::memberFileName(member) << " loaded " << loads << (loads == 1 ? " time" : " times")
                  << "\n";
        // Zero loads fail as well as two or more. The loop doesn't stop at a failure, so the count
        // of each member is printed.
        once = once && loads == 1;
    }
    if (!once) throw std::runtime_error("a grammar was not loaded exactly once");
}

// One rule pass of either direction by name; --aviation reads itn.cardinal with the grouped reader.
void runPass(commandline::CommandArguments& arguments) {
    const bool aviation = arguments.flag("--aviation");
    const auto name = arguments.positional("PASS");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    namespace itn = textnorm::itn::en;
    // Checked before the aviation branch, which calls the cardinal parser directly and would
    // otherwise ignore the pass named.
    if (aviation && name != "itn.cardinal") throw commandline::UsageError("--aviation belongs to itn.cardinal only");
    if (aviation) return printAnswer(itn::cardinal::parse(text, itn::words_to_number_aviation));
    std::string names;
    // Written-to-spoken passes are searched first, so they would win if both tables held the same
    // name. The names are gathered along the way and are complete only when nothing matched, which
    // is the one case that uses them.
    for (const auto table : {textnorm::tn::en::named_passes(), itn::named_passes()}) {
        for (const auto& pass : table) {
            if (pass.name == name) return printAnswer(pass.parse(text));
            names += (names.empty() ? "" : ", ") + std::string(pass.name);
        }
    }
    throw commandline::UsageError("no pass '" + name + "' (" + names + ")");
}

// Adds each KEY=VALUE of a repeatable option as a user rule, in order.
void addRules(commandline::CommandArguments& arguments, std::string_view option) {
    // The rules take effect as they are read, before the caller has called finish. A malformed
    // rule stops the command after the ones before it were already added.
    for (const auto& rule : arguments.values(option)) {
        // Splits at the first equals sign, so "a=b=c" has the key "a" and the value "b=c". A key
        // can't contain one. An empty key or value is passed on as it is.
        const auto equals = rule.find('=');
        if (equals == std::string::npos) throw commandline::UsageError(std::string(option) + " takes KEY=VALUE, not '" + rule + "'");
        nemo_add_rule(rule.substr(0, equals).c_str(), rule.substr(equals + 1).c_str());
    }
}

void runItn(commandline::CommandArguments& arguments) {
    // Rules have to be in place before nemo_normalize runs. They are not an argument of that call
    // but state of the process, shared by the C functions.
    addRules(arguments, "--rule");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    printOwned(nemo_normalize(text.c_str()), "nemo_normalize");
}

void runItnSentence(commandline::CommandArguments& arguments) {
    const bool grouped = arguments.flag("--grouped");
    const bool keepSecond = arguments.flag("--keep-second");
    const auto maxSpan = arguments.value("--max-span");
    addRules(arguments, "--rule");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // Without options the plain C function is called, so both entry points can be exercised. Any
    // one of the three options, even --max-span 0, switches to the other.
    if (!maxSpan && !grouped && !keepSecond) return printOwned(nemo_normalize_sentence(text.c_str()), "nemo_normalize_sentence");
    // The upper bound is 2^32 - 1, the largest value of the std::uint32_t it is cast to next. An
    // absent option becomes 0.
    const double span = maxSpan ? commandline::numberOption(*maxSpan, "--max-span", 0, 4294967295.0) : 0;
    const auto limit = static_cast<std::uint32_t>(span);
    // The cast drops a fraction, so 2.5 becomes 2 and no longer equals span. The dereference of
    // maxSpan is valid because without the option both sides are 0 and this test can't succeed.
    if (limit != span) throw commandline::UsageError("--max-span takes a whole number, not '" + *maxSpan + "'");
    printOwned(nemo_normalize_sentence_with_options(text.c_str(), grouped, limit, keepSecond),
               "nemo_normalize_sentence_with_options");
}

// The bridge's sentence form over a tagger read from FILE: lines of a word, a tab and its class
// (noun, verb, adjective, adverb, particle, ...).
void runBridgeSentence(commandline::CommandArguments& arguments) {
    const auto tags = arguments.value("--tags");
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // Without --tags the tagger keeps no entries from a file, and the sentence is normalized with
    // it all the same.
    naturallanguage::TableLexicalClassTagger tagger;
    if (tags) {
        std::ifstream file(*tags);
        if (!file) throw std::runtime_error("cannot read the tag file '" + *tags + "'");
        std::string line;
        // The number grows with each line read, blank ones included, so it matches the line an
        // editor shows.
        for (std::size_t number = 1; std::getline(file, line); ++number) {
            if (line.empty()) continue;
            const auto tab = line.find('\t');
            // A line without a tab and one with an unknown class both end as nullopt and share one
            // error. Everything after the first tab is taken as the class name, and the substr for
            // the word below can rely on a real tab position.
            const auto lexicalClass = tab == std::string::npos ? std::nullopt : naturallanguage::lexicalClassNamed(line.substr(tab + 1));
            if (!lexicalClass) throw std::runtime_error(*tags + ":" + std::to_string(number) + ": not a word, a tab and a class");
            tagger.add(line.substr(0, tab), *lexicalClass);
        }
    }
    std::cout << velomir::TextNormalizer(tagger).normalizeSentence(text) << "\n";
}

// Edits the user's rules of this process: every --add, then --clear, then every --remove (each
// printing true or false), then --count prints the count.
void runRules(commandline::CommandArguments& arguments) {
    // The order of the edits is fixed by the code, not by the command line: with --remove a --add
    // a=b, the addition still comes first. The removals are only collected here and run after the
    // clearing.
    const auto removals = arguments.values("--remove");
    const bool clear = arguments.flag("--clear");
    const bool count = arguments.flag("--count");
    // This both reads and applies the additions, so it has to stay ahead of the clearing below.
    addRules(arguments, "--add");
    arguments.finish();
    if (clear) nemo_clear_rules();
    for (const auto& key : removals) std::cout << (nemo_remove_rule(key.c_str()) ? "true" : "false") << "\n";
    // Printed last, so the count reflects all the edits before it.
    if (count) std::cout << nemo_rule_count() << "\n";
}

void runWords(commandline::CommandArguments& arguments) {
    const bool withAnd = arguments.flag("--and");
    const bool ordinal = arguments.flag("--ordinal");
    const auto number = arguments.positional("N");
    arguments.finish();
    // The two flags lead to different number types and word functions, so together they have no
    // single meaning.
    if (withAnd && ordinal) throw commandline::UsageError("--and and --ordinal exclude each other");
    if (withAnd) {
        // This branch reads an unsigned 128-bit number, so it takes values beyond 64 bits but no
        // negative ones. The other two forms below share a signed 64-bit reader instead, which is
        // why the parsing isn't done once for all three.
        const auto value = textnorm::tn::en::parse_uint128(number);
        if (!value) throw commandline::UsageError("N must be digits from 0 to 2^128 - 1, not '" + number + "'");
        std::cout << textnorm::tn::en::number_to_words_and(*value) << "\n";
        return;
    }
    const auto value = textnorm::tn::en::parse_int64(number);
    if (!value) throw commandline::UsageError("N must be a signed 64-bit integer, not '" + number + "'");
    std::cout << (ordinal ? textnorm::tn::en::ordinal_words(*value) : textnorm::tn::en::number_to_words(*value)) << "\n";
}

// One token a line: its separator in brackets, then its text.
void runTokens(commandline::CommandArguments& arguments) {
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    // The brackets make blank separators visible and keep an empty one distinct from a space.
    // Separators are printed raw, so one that holds a line break spreads its token over two lines.
    for (const auto& token : textnorm::lib::tokenize_for_spans(text)) std::cout << "[" << token.sep << "]" << token.text << "\n";
}

// Serves two commands that differ only in the C function called: spans selects the sentence form,
// otherwise the rules see the text as a whole.
void runNormalize(commandline::CommandArguments& arguments, bool spans) {
    const auto text = textArgument(arguments.positional("TEXT"));
    arguments.finish();
    if (spans) printOwned(nemo_tn_normalize_sentence(text.c_str()), "nemo_tn_normalize_sentence");
    else printOwned(nemo_tn_normalize(text.c_str()), "nemo_tn_normalize");
}

void runTn(commandline::CommandArguments& arguments) {
    // Has to come before the dispatch, as the subcommands ask for grammars when they run and
    // should then get the members from the folder.
    if (const auto folder = arguments.value("--grammar-dir")) textnorm::fst::useGrammarFiles(*folder);
    // The command name is the first positional. The same arguments object then goes on to the
    // chosen function, which takes its own options and positionals and calls finish itself.
    const auto command = arguments.positional("COMMAND");
    if (command == "fst") return runFst(arguments);
    if (command == "classify") return runClassify(arguments);
    if (command == "apply") return runApply(arguments);
    if (command == "version") return runVersion(arguments);
    if (command == "grammar-info") return runGrammarInfo(arguments);
    if (command == "cases") return runCases(arguments);
    if (command == "stress-load") return runStressLoad(arguments);
    if (command == "pass") return runPass(arguments);
    if (command == "words") return runWords(arguments);
    if (command == "itn") return runItn(arguments);
    if (command == "rules") return runRules(arguments);
    if (command == "itn-sentence") return runItnSentence(arguments);
    if (command == "bridge-sentence") return runBridgeSentence(arguments);
    if (command == "tokens") return runTokens(arguments);
    if (command == "tn") return runNormalize(arguments, false);
    if (command == "tn-sentence") return runNormalize(arguments, true);
    // Reached only when no name above matched, since each branch returns.
    throw commandline::UsageError("unknown tn command '" + command + "' (velomir-dev help tn lists them)");
}

}  // namespace

// The help entries and the names compared in runTn are two separate lists, so a new subcommand has
// to be added to both. The last entry describes --grammar-dir, which runTn reads for all
// subcommands, and "-" as TEXT.
CommandGroup tnGroup() {
    return {"tn",
            "runs the text-normalization library (nemo_tn_fst, its grammars and its English rule passes)",
            {{"tn fst LANG TEXT", "prints nemo_tn_fst(TEXT, LANG); \"(null)\" and status 1 when it returns NULL"},
             {"tn classify LANG TEXT", "prints LANG's classify grammar's tagging of TEXT, \"(none)\" for no answer"},
             {"tn apply GRAMMAR TEXT", "prints the best output of the gzip grammar file GRAMMAR over TEXT, or \"(none)\""},
             {"tn grammar-info",
              "lists the 16 grammar members as their bytes say (stored name, OpenFst header, states, arcs,\n"
              "      arc order, label range); status 1 when one is not in the format the engine reads"},
             {"tn cases [--table FILE] LANG",
              "runs LANG's case table (Resources/grammars/tests/LANG.tsv) through its grammars and checks\n"
              "      that every classify output reads back through the driver; status 1 on a failing row"},
             {"tn version", "prints nemo_version() and whether two calls return the same pointer"},
             {"tn stress-load [--threads N] LANG",
              "normalizes in N threads at once (8 by default), then prints how often each of LANG's\n"
              "      grammars was loaded"},
             {"tn pass [--aviation] PASS TEXT",
              "prints the English rule pass PASS's answer for TEXT, or \"(none)\": written-to-spoken tn.money, ...,\n"
              "      spoken-to-written itn.money, ...; --aviation reads itn.cardinal by digit groups, as in years"},
             {"tn itn [--rule KEY=VALUE]... TEXT",
              "prints nemo_normalize(TEXT), spoken English as written over the whole text, after adding each\n"
              "      rule; \"(null)\" and status 1 when it returns NULL"},
             {"tn itn-sentence [--grouped] [--max-span N] [--keep-second] [--rule KEY=VALUE]... TEXT",
              "prints nemo_normalize_sentence(TEXT), spoken English as written span by span, or with an option\n"
              "      nemo_normalize_sentence_with_options: digit-group numbers, spans of at most N tokens (0: 16),\n"
              "      a lone \"second\" kept a word"},
             {"tn bridge-sentence [--tags FILE] TEXT",
              "prints the speech package's TextNormalizer sentence form of TEXT, its symbol words tagged by FILE\n"
              "      (lines of a word, a tab and a class: noun, verb, adjective, adverb, particle, ...)"},
             {"tn rules [--add KEY=VALUE]... [--clear] [--remove KEY]... [--count]",
              "edits this process's user rules: the additions, then the clearing, then each removal\n"
              "      (printing true or false), then prints the count"},
             {"tn words [--and|--ordinal] N",
              "prints the English words of the integer N: without \"and\", with \"and\" in the last group (N up to\n"
              "      2^128 - 1) or as an ordinal"},
             {"tn tokens TEXT", "prints the span tokens of TEXT, one a line, each after its separator in brackets"},
             {"tn tn TEXT", "prints nemo_tn_normalize(TEXT), the English rules over the whole text; \"(null)\" and status 1 for NULL"},
             {"tn tn-sentence TEXT", "prints nemo_tn_normalize_sentence(TEXT), the English rules span by span"},
             {"tn ... [--grammar-dir DIR]",
              "loads the grammar members found in DIR (en_classify.fst, ...) in place of the built-in ones;\n"
              "      TEXT \"-\" reads standard input"}},
            runTn};
}

}  // namespace velomirdev

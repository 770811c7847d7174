/*
 * Reads a tab-separated table of cases and runs single rows against loaded grammars. Reading
 * throws on the first malformed line, while checking collects its findings as texts in the
 * outcome, so one bad case does not hide the next. A check first compares the full normalization,
 * then takes the classifier's tagged text apart and tests each token alone.
 */
#include "TextNorm/fst/CaseTable.hpp"

#include "TextNorm/fst/engine.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <sstream>
#include <stdexcept>

namespace textnorm::fst {
namespace {

constexpr std::uintmax_t maximumTableBytes = 1u << 20;

// A serialized token read back is the one token it was made from.
bool sameToken(const TokenField& token, const std::vector<TokenField>& reparsed) {
    // The size test comes first: front() on an empty vector is undefined, and one token read back
    // as two is a mismatch.
    return reparsed.size() == 1 && reparsed.front() == token;
}

}  // namespace

std::vector<CaseRow> readCaseTable(const std::filesystem::path& file) {
    std::string text;
    try {
        // The size limit has its own handler ahead of the general one, so an oversized file keeps
        // its own message.
        text = foundation::readFileText(file, maximumTableBytes);
    } catch (const foundation::FileTooLargeError&) {
        throw std::runtime_error(file.string() + " is larger than 1 MiB");
    } catch (const std::exception&) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::istringstream stream(text);
    std::vector<CaseRow> rows;
    std::string line;
    // Skipped lines are counted too, so the number in a message matches the line in an editor.
    for (int number = 1; std::getline(stream, line); ++number) {
        // Drops the carriage return of a CRLF ending, which would otherwise become part of the
        // expected output.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos)
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": a case is an input, a tab and an output");
        // Either side may be empty and spaces are kept: a tab followed by "x" gives an empty input
        // and "x".
        rows.push_back({number, line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

CaseOutcome checkCase(const LoadedGrammars& grammars, const CaseRow& row) {
    CaseOutcome outcome;
    outcome.output = normalize_with(grammars, row.input);
    if (outcome.output != row.expected)
        outcome.faults.push_back("gives \"" + outcome.output + "\", not \"" + row.expected + "\"");
    const auto tagged = apply_grammar(grammars.classify, row.input);
    // Without a tagged text there are no tokens to test, so the comparison above decides alone.
    if (!tagged) return outcome;
    for (const auto& token : parse_token_fields(*tagged)) {
        // The first order stands for the token in the round trip; the verbalizer check follows
        // only if that succeeds.
        const auto candidates = serialize_orders({token});
        if (candidates.empty() || !sameToken(token, parse_token_fields(candidates.front())))
            outcome.faults.push_back("the token \"" + (candidates.empty() ? std::string() : candidates.front()) +
                                     "\" of \"" + *tagged + "\" does not read back as written");
        else if (verbalize_token(grammars.verbalize, token).empty())
            outcome.faults.push_back("the verbalizer accepts no order of \"" + candidates.front() + "\"");
    }
    return outcome;
}

}  // namespace textnorm::fst

#pragma once
// A language's table of cases (Resources/grammars/tests/<lang>.tsv): one written input and the
// spoken output nemo_tn_fst must give for it per line, split by a tab; lines starting with "#"
// and empty lines are skipped. Each case is also checked against the driver: every token the
// classify grammar writes must parse, serialize back to itself and be accepted by the verbalize
// grammar in one of its orders, so that a grammar writing a form the driver cannot read fails
// here and not in a user's sentence.
#include "TextNorm/fst/driver.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace textnorm::fst {

struct CaseRow {
    int line = 0;
    std::string input;
    std::string expected;
};

// The rows of a table; std::runtime_error when it cannot be read, is larger than 1 MiB or has a
// line without exactly one tab.
std::vector<CaseRow> readCaseTable(const std::filesystem::path& file);

struct CaseOutcome {
    std::string output;               // the normalizer's
    std::vector<std::string> faults;  // empty when the case passes
};

CaseOutcome checkCase(const LoadedGrammars& grammars, const CaseRow& row);

}  // namespace textnorm::fst

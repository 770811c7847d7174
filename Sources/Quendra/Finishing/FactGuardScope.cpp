// The fact guard of an edit of selected text: the changes its instruction asks for are let
// through (what it names may be added, a summary may lose facts, a translation is read in digits
// and names only), every other change is reported.
#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"

#include <algorithm>

namespace quendra {
namespace {

// `fact`, a fact of the kind `kind` as the guard writes it, is one of `text`'s facts.
bool holds(const FactGuard::Facts& text, const std::string& kind, const std::string& fact) {
    if (kind == "day") return text.dates.count(fact) > 0;
    if (kind == "unit") return text.units.count(fact) > 0;
    if (kind == "number") return std::find(text.all.begin(), text.all.end(), fact) != text.all.end();
    if (kind == "name") return text.words.count(fact) > 0;
    if (kind == "address") return text.stream.find(fact) != std::string::npos;
    return false;
}

// The numbers of `from` that `against` lacks, one for each time it lacks them.
std::vector<std::string> missing(const std::vector<std::string>& from, std::vector<std::string> against) {
    std::vector<std::string> lacking;
    for (const auto& number : from) {
        if (auto found = std::find(against.begin(), against.end(), number); found != against.end())
            against.erase(found);
        else
            lacking.push_back(number);
    }
    return lacking;
}

// A translation's numbers: the selection's digits must all be there, and the answer's digits
// must be the selection's, numbers it says in words ("three" as 3), or the instruction's.
FactGuard::KindChange translatedNumbers(std::string_view selection, std::string_view answer,
                                        const FactGuard::Facts& selectionFacts) {
    const auto before = FactGuard::digitRuns(selection), after = FactGuard::digitRuns(answer);
    FactGuard::KindChange change{"number", missing(before, after), missing(after, before), {}};
    std::erase_if(change.added, [&](const std::string& number) { return holds(selectionFacts, "number", number); });
    return change;
}

}  // namespace

std::vector<std::string> FactGuard::digitRuns(std::string_view text) {
    static const auto run = naturallanguage::Regex::compile("\\d+(?:[.,]\\d+)*");
    std::vector<std::string> runs;
    if (!run) return runs;
    const std::string written(text);
    for (const auto& match : run->allMatches(written)) {
        std::string digits;
        for (char c : match.group(written, 0))
            if (c != '.' && c != ',') digits += c;
        if (digits.size() > 1 && digits.find_first_not_of('0') == std::string::npos) continue;
        runs.push_back(std::move(digits));
    }
    return runs;
}

std::optional<FactGuard::Change> FactGuard::checkEdit(std::string_view selection, std::string_view answer,
                                                      const Scope& scope) {
    std::vector<KindChange> kinds = compare(selection, answer, true);
    if (scope.translated) {
        std::erase_if(kinds, [](const KindChange& change) {
            return change.kind == "day" || change.kind == "unit" || change.kind == "number";
        });
        for (auto& change : kinds)
            if (change.kind == "name") change.added.clear();
        kinds.insert(kinds.begin(), translatedNumbers(selection, answer, facts(selection, false)));
    }
    const Facts allowed = facts(scope.allowed, false);
    for (auto& change : kinds) {
        if (!scope.lost) change.lost.clear();
        if (!scope.added) change.added.clear();
        std::erase_if(change.added, [&](const std::string& fact) { return holds(allowed, change.kind, fact); });
    }
    return changeOf(kinds);
}

}  // namespace quendra

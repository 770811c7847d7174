// What a spoken correction takes back: the facts said just before a cue ("no wait", "sorry,")
// that the words after it replace.
#include "Sources/Quendra/Finishing/FactGuard.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <iterator>

namespace quendra {
namespace {

struct Cue {
    size_t start, end;
};

bool isWordCharacter(char c) { return foundation::isAsciiAlphanumeric(c) || static_cast<unsigned char>(c) >= 0x80; }

// Where a clause ends: a sentence mark, a colon or semicolon, a line break or a comma, though not
// a comma or point between digits ("5,400", "2.4").
bool endsClause(const std::string& text, size_t at) {
    char c = text[at];
    if (c == ',' || c == '.') {
        bool betweenDigits = at > 0 && at + 1 < text.size() && foundation::isAsciiDigit(text[at - 1]) &&
                             foundation::isAsciiDigit(text[at + 1]);
        return !betweenDigits;
    }
    return c == '!' || c == '?' || c == ';' || c == ':' || c == '\n';
}

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ';' || c == ':' || c == '.' || c == '-';
}

// The cues in the text, whole words only, in order and not overlapping.
std::vector<Cue> cuesIn(const std::string& text) {
    const std::string lowered = foundation::asciiLowercased(text);
    std::vector<Cue> found;
    for (std::string_view phrase : FactGuard::correctionCues()) {
        for (size_t at = lowered.find(phrase); at != std::string::npos; at = lowered.find(phrase, at + 1)) {
            size_t end = at + phrase.size();
            bool startsWord = at == 0 || !isWordCharacter(lowered[at - 1]);
            bool endsWord = !isWordCharacter(phrase.back()) || end == lowered.size() || !isWordCharacter(lowered[end]);
            if (startsWord && endsWord) found.push_back({at, end});
        }
    }
    std::sort(found.begin(), found.end(), [](const Cue& a, const Cue& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    });
    std::vector<Cue> cues;
    for (const Cue& cue : found)
        if (cues.empty() || cue.start >= cues.back().end) cues.push_back(cue);
    return cues;
}

// The clause just before the cue (back to `limit`) and the one just after it (up to `limit`).
std::pair<size_t, size_t> clauseBefore(const std::string& text, size_t cueStart, size_t limit) {
    size_t end = cueStart;
    while (end > limit && isSeparator(text[end - 1])) --end;
    size_t start = end;
    while (start > limit && !endsClause(text, start - 1)) --start;
    return {start, end};
}

std::pair<size_t, size_t> clauseAfter(const std::string& text, size_t cueEnd, size_t limit) {
    size_t start = cueEnd;
    while (start < limit && isSeparator(text[start])) ++start;
    size_t end = start;
    while (end < limit && !endsClause(text, end)) ++end;
    return {start, end};
}

// Items of `keys` ordered by where they last occur in the clause, nearest the cue last.
std::vector<std::string> byPlace(std::vector<std::string> keys, const std::string& clause) {
    const std::string lowered = foundation::asciiLowercased(clause);
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        size_t at = lowered.rfind(a), bt = lowered.rfind(b);
        return (at == std::string::npos ? 0 : at + 1) < (bt == std::string::npos ? 0 : bt + 1);
    });
    return keys;
}

template <class T>
std::vector<T> lastOf(const std::vector<T>& items, size_t count) {
    return {items.end() - static_cast<std::ptrdiff_t>(std::min(count, items.size())), items.end()};
}

// What a cue takes back of one kind of fact, from the facts of the clause before it (`was`, in
// the order they were said) and those of the clause after it (`now`). Facts said again after the
// cue are `repeated`. When some are, the speaker restated the list ("Carlos and Mei, actually no,
// just Mei"): every fact not said again is `replaced`. When none is, the new facts take the
// place of as many old ones, those nearest the cue ("Monday and Tuesday, no wait, Thursday").
struct Taken {
    std::vector<std::string> replaced, repeated;
};

Taken takenBack(const std::vector<std::string>& was, std::vector<std::string> now) {
    Taken taken;
    std::vector<std::string> notRepeated;
    const size_t said = now.size();
    for (const auto& fact : was) {
        if (auto again = std::find(now.begin(), now.end(), fact); again != now.end()) {
            taken.repeated.push_back(fact);
            now.erase(again);
        } else {
            notRepeated.push_back(fact);
        }
    }
    taken.replaced = taken.repeated.empty() ? lastOf(was, said) : std::move(notRepeated);
    return taken;
}

// Units and addresses are not counted: those of the clause before the cue go when the clause
// after it has others, except those said again.
std::set<std::string> notSaidAgain(const std::set<std::string>& was, const std::set<std::string>& now) {
    std::set<std::string> replaced;
    if (now.empty()) return replaced;
    std::set_difference(was.begin(), was.end(), now.begin(), now.end(), std::inserter(replaced, replaced.end()));
    return replaced;
}

// The names of a clause: its capitalised words that are names in the whole input (a clause's own
// first word is at no sentence start of the input).
std::vector<std::string> namesOf(const FactGuard::Facts& clause, const FactGuard::Facts& input) {
    std::vector<std::string> names;
    for (const auto& word : clause.capitalised)
        if (input.names.count(word)) names.push_back(word);
    return names;
}

}  // namespace

std::vector<std::string> FactGuard::correctedClauses(std::string_view input) {
    const std::string text(input);
    const auto cues = cuesIn(text);
    std::vector<std::string> clauses;
    for (size_t index = 0; index < cues.size(); ++index) {
        size_t before = index == 0 ? 0 : cues[index - 1].end;
        size_t start = clauseBefore(text, cues[index].start, before).first;
        clauses.push_back(text.substr(start, cues[index].end - start));
    }
    return clauses;
}

FactGuard::Withdrawn FactGuard::withdrawn(std::string_view input, const Facts& inputFacts) {
    Withdrawn withdrawn;
    const std::string text(input);
    const auto cues = cuesIn(text);
    std::string outside = text;
    for (size_t index = 0; index < cues.size(); ++index) {
        size_t before = index == 0 ? 0 : cues[index - 1].end;
        size_t after = index + 1 < cues.size() ? cues[index + 1].start : text.size();
        auto [bStart, bEnd] = clauseBefore(text, cues[index].start, before);
        auto [aStart, aEnd] = clauseAfter(text, cues[index].end, after);
        const std::string said = text.substr(bStart, bEnd - bStart);
        const Facts was = facts(said, false);
        const Facts now = facts(text.substr(aStart, aEnd - aStart), false);
        std::fill(outside.begin() + static_cast<std::ptrdiff_t>(bStart),
                  outside.begin() + static_cast<std::ptrdiff_t>(bEnd), ' ');

        const auto wasNames = byPlace(namesOf(was, inputFacts), said);
        const auto nowNames = namesOf(now, inputFacts);
        const bool nowHasFacts = !now.dates.empty() || !now.units.empty() || !now.all.empty() ||
                                 !nowNames.empty() || !now.contacts.empty();
        if (!nowHasFacts) {
            // Nothing said in its place: what came before may go, or stay.
            for (const auto& [day, count] : was.dates) withdrawn.droppable.dates[day] += count;
            withdrawn.droppable.units.insert(was.units.begin(), was.units.end());
            withdrawn.droppable.all.insert(withdrawn.droppable.all.end(), was.all.begin(), was.all.end());
            withdrawn.droppable.names.insert(wasNames.begin(), wasNames.end());
            withdrawn.droppable.contacts.insert(was.contacts.begin(), was.contacts.end());
            continue;
        }
        std::vector<std::string> wasDays, nowDays;
        for (const auto& [day, count] : was.dates) wasDays.insert(wasDays.end(), static_cast<size_t>(count), day);
        for (const auto& [day, count] : now.dates) nowDays.insert(nowDays.end(), static_cast<size_t>(count), day);
        // A day or number said again after the cue is counted there: its first saying may go.
        const Taken days = takenBack(byPlace(wasDays, said), nowDays);
        for (const auto& day : days.replaced) withdrawn.replaced.dates[day] += 1;
        for (const auto& day : days.repeated) withdrawn.droppable.dates[day] += 1;
        const Taken numbers = takenBack(was.all, now.all);
        withdrawn.replaced.all.insert(withdrawn.replaced.all.end(), numbers.replaced.begin(), numbers.replaced.end());
        withdrawn.droppable.all.insert(withdrawn.droppable.all.end(), numbers.repeated.begin(), numbers.repeated.end());
        // A name, unit or address is one fact however often said: one said again stays.
        for (const auto& name : takenBack(wasNames, nowNames).replaced) withdrawn.replaced.names.insert(name);
        withdrawn.replaced.units.merge(notSaidAgain(was.units, now.units));
        withdrawn.replaced.contacts.merge(notSaidAgain(was.contacts, now.contacts));
    }
    withdrawn.outside = facts(outside, false);
    return withdrawn;
}

}  // namespace quendra

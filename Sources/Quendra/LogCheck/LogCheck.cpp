/*
 * Turns the text of a log into a verdict with ranked findings. The entries are cut into runs, and
 * each rule is judged over the last run and the last week's entries, giving a hit or nothing.
 * Because holding rules can replace one another, hits are first gathered, then settled against
 * each other, sorted and only then turned into findings. Rules match on an entry's msg and
 * ruleText, while tips, evidence and the last run use its shown text. The compiled launch pattern
 * is the one thing kept between calls.
 */
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <chrono>

namespace quendra::LogCheck {
namespace {

constexpr std::string_view kLaunchPrefix = "launch route: ";

// An empty list passes nothing, so a rule without good matchers can't turn good again within a
// run.
bool passes(const std::vector<Matcher>& matchers, const Entry& entry) {
    for (const Matcher& matcher : matchers)
        if (matcher.matches(entry.msg, entry.ruleText())) return true;
    return false;
}

// The min keeps the start iterator inside a short list: five entries give the third to fifth, two
// give both, none gives an empty list.
std::vector<EntryRef> lastThree(const std::vector<EntryRef>& entries) {
    return {entries.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(3, entries.size())), entries.end()};
}

// The run's last bad or good entry decides whether the rule holds, but bad entries before a good
// one still count towards rule.min. With min 2, bad, good, bad holds with count 2, while bad, bad,
// good doesn't hold.
std::optional<Hit> evaluateLatest(const Rule& rule, const std::vector<EntryRef>& lastRun, bool updated,
                                  const std::vector<EntryRef>& week, const Entry& start) {
    enum class State { empty, good, bad } state = State::empty;
    std::vector<EntryRef> problems;
    for (const EntryRef& entry : lastRun) {
        // Bad is tested first, so an entry matching both lists is a problem; one matching neither
        // leaves the state as it was.
        if (passes(rule.bad, *entry)) {
            problems.push_back(entry);
            state = State::bad;
        } else if (passes(rule.good, *entry)) {
            state = State::good;
        }
    }
    if (state != State::bad || static_cast<int64_t>(problems.size()) < rule.min) return std::nullopt;
    if (rule.requiresUpdate && !updated) return std::nullopt;
    Hit hit;
    hit.count = static_cast<int64_t>(problems.size());
    // The week also covers earlier runs, and can count fewer than the run itself when the run
    // began before the week did. The latest bad entry numbered below the run's start ends up in
    // earlier, which otherwise stays null.
    for (const EntryRef& entry : week) {
        if (!passes(rule.bad, *entry)) continue;
        ++hit.weekCount;
        if (entry->n < start.n) hit.earlier = entry;
    }
    hit.evidence = lastThree(problems);
    return hit;
}

// Holds when something needed was seen in the week and nothing from rule.none was. One match of
// none ends it, even on an entry that also matches need, and a rule without need can't hold.
// Neither the last run nor rule.min plays a part.
std::optional<Hit> evaluateNever(const Rule& rule, const std::vector<EntryRef>& week) {
    std::vector<EntryRef> needed;
    for (const EntryRef& entry : week) {
        if (passes(rule.none, *entry)) return std::nullopt;
        if (rule.need && rule.need->matches(entry->msg, entry->ruleText())) needed.push_back(entry);
    }
    if (needed.empty()) return std::nullopt;
    Hit hit;
    hit.count = hit.weekCount = static_cast<int64_t>(needed.size());
    hit.evidence = lastThree(needed);
    return hit;
}

// The rule pointer refers into the caller's Rules, so a Holding must not outlive them.
struct Holding {
    const Rule* rule;
    Hit hit;
    std::vector<std::string> tips;
    // The index in rule order, taken before anything is erased or sorted; it orders findings of
    // equal rank.
    size_t position;
};

// The tips of a holding rule: found in its evidence first, else anywhere in the last run.
std::vector<std::string> applyingTips(const Rule& rule, const Hit& hit, const ShownText& shown,
                                      const std::vector<EntryRef>& lastRun, std::optional<std::string>& lastRunText) {
    std::vector<std::string> tips;
    for (const Tip& tip : rule.tips) {
        bool applies = std::any_of(hit.evidence.begin(), hit.evidence.end(),
                                   [&](const EntryRef& entry) { return tip.re->search(shown(*entry)); });
        if (!applies) {
            // Joined at most once per check: the first tip that misses in its evidence fills the
            // caller's optional, and later rules reuse it. Calls sharing that optional must
            // therefore pass the same last run.
            if (!lastRunText) {
                lastRunText.emplace();
                for (size_t i = 0; i < lastRun.size(); ++i) *lastRunText += (i ? "\n" : "") + shown(*lastRun[i]);
            }
            applies = tip.re->search(*lastRunText);
        }
        if (applies) tips.push_back(tip.text);
    }
    return tips;
}

}  // namespace

int certaintyRank(std::string_view certainty) {
    if (certainty == "certain") return 0;
    if (certainty == "info") return 2;
    return 1;
}

const Pattern& launchRoutePattern() {
    // For "launch route: direct (version 2.1, last seen 2.0)" the groups are "2.1" and "2.0".
    static const Pattern pattern("^launch route: \\w+ \\(version ([^,()]+), last seen ([^()]+)\\)");
    return pattern;
}

std::vector<RunOf> runs(const std::vector<EntryRef>& entries) {
    std::vector<RunOf> out;
    for (const EntryRef& entry : entries) {
        // The first entry opens a run even when it is no launch line, so out.back() below exists,
        // and entries ahead of the first launch form a run of their own.
        if (out.empty() || entry->msg.starts_with(kLaunchPrefix)) {
            RunOf run;
            run.start = entry;
            auto groups = launchRoutePattern().groups(entry->msg);
            if (groups && groups->size() == 2 && (*groups)[0] && (*groups)[1]) {
                run.version = unicode::trimmedWhitespace(*(*groups)[0]);
                std::string lastSeen = unicode::trimmedWhitespace(*(*groups)[1]);
                // Version 2.1 with last seen 2.0 is an update; with last seen 2.1 or "none" it
                // isn't. A launch line in another form leaves version empty and updated false.
                run.updated = lastSeen != "none" && lastSeen != *run.version;
            }
            out.push_back(std::move(run));
        }
        out.back().entries.push_back(entry);
    }
    return out;
}

std::optional<Hit> evaluate(const Rule& rule, const std::vector<EntryRef>& lastRun, bool updated,
                            const std::vector<EntryRef>& week, const Entry& start) {
    if (rule.kind == "never") return evaluateNever(rule, week);
    return evaluateLatest(rule, lastRun, updated, week, start);
}

// The holding set must still include the ids of replaced rules, since those are what related
// lists.
Finding Finding::make(const Rule& rule, const Hit& hit, std::vector<std::string> tips, const ShownText& shown,
                      const std::set<std::string>& holding) {
    Finding finding;
    finding.id = rule.id;
    finding.certainty = rule.certainty;
    finding.name = rule.name;
    finding.title = rule.title;
    finding.why = rule.why;
    finding.steps = rule.steps;
    finding.tips = std::move(tips);
    finding.escalate = rule.escalate;
    finding.count = hit.count;
    finding.weekCount = hit.weekCount;
    for (const EntryRef& entry : hit.evidence) finding.evidence.push_back(Line{entry->n, shown(*entry)});
    if (hit.earlier)
        finding.earlier = Earlier{hit.earlier->n, hit.earlier->ts, shown(*hit.earlier), hit.earlierVia.value_or(rule.id)};
    for (const std::string& id : rule.suppresses)
        if (holding.contains(id)) finding.related.push_back(id);
    return finding;
}

ShareText Result::shareText(int64_t budget) const {
    ShareText share;
    if (!lastRun) return share;
    const std::vector<Line>& lines = lastRun->entries;
    size_t first = lines.size();
    int64_t total = 0;
    // Walks back from the newest line, charging one extra byte for each line feed. With sizes 4,
    // 5, 3 and budget 10, the last two cost exactly 10 and stay, and the 4 is cut. If even the
    // newest line is too big, the text is empty and cut is true.
    while (first > 0) {
        total += static_cast<int64_t>(lines[first - 1].text.size()) + 1;
        if (total > budget) {
            share.cut = true;
            break;
        }
        --first;
    }
    for (size_t i = first; i < lines.size(); ++i) share.text += (i > first ? "\n" : "") + lines[i].text;
    share.bytes = static_cast<int64_t>(share.text.size());
    // Counted from the text because one entry's shown text may itself hold line feeds.
    if (!share.text.empty()) share.lines = static_cast<int64_t>(std::count(share.text.begin(), share.text.end(), '\n')) + 1;
    return share;
}

Result check(std::string_view text, const std::shared_ptr<const Rules>& rulesRef, bool skipRules) {
    auto started = std::chrono::steady_clock::now();
    const Rules& rules = *rulesRef;
    Read read = LogCheck::read(text, rulesRef);
    Result result;
    result.lines = read.lines;
    result.before = read.before;
    result.kept = read.kept;
    result.dropped = read.dropped;
    result.devices = read.devices;
    auto finish = [&]() {
        result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        return result;
    };
    // Must come before allRuns.back(), since no entries means no runs.
    if (read.entries.empty()) {
        result.verdict = "not-a-log";
        return finish();
    }
    const ShownText& shown = *read.shown;
    std::vector<RunOf> allRuns = runs(read.entries);
    const RunOf& last = allRuns.back();
    // Stamps are compared as text, which needs a format that sorts by time. The week ends at the
    // log's last entry, not at today's date, so an old log gives the same result whenever it is
    // checked.
    const std::string cut = stampMinus(read.entries.back()->ts, kWeekSeconds);
    std::vector<EntryRef> week;
    if (read.entries.front()->ts != cut && read.entries.front()->ts < cut) {
        for (const EntryRef& entry : read.entries)
            if (entry->ts >= cut) week.push_back(entry);
    } else {
        week = read.entries;
    }

    std::vector<Holding> holding;
    std::optional<std::string> lastRunText;
    if (!skipRules) {
        for (const Rule& rule : rules.rules) {
            if (rule.certainty != "info") ++result.checks;
            auto hit = evaluate(rule, last.entries, last.updated, week, *last.start);
            if (!hit) continue;
            std::vector<std::string> tips = applyingTips(rule, *hit, shown, last.entries, lastRunText);
            holding.push_back(Holding{&rule, std::move(*hit), std::move(tips), holding.size()});
        }
    }
    // Replacement is settled over all holding rules before any is erased, so chains work: if A
    // suppresses B and B suppresses C, and all three hold, only A remains.
    std::set<std::string> holdingIds, replaced;
    for (const Holding& held : holding) holdingIds.insert(held.rule->id);
    for (const Holding& held : holding)
        for (const std::string& id : held.rule->suppresses)
            if (holdingIds.contains(id)) replaced.insert(id);
    // A finding without earlier evidence of its own borrows it from the rules it suppresses,
    // whether or not those hold now. The latest matching entry before the last run wins within a
    // rule, a later id in suppresses wins over an earlier one, and earlierVia records which rule
    // it came from.
    for (Holding& held : holding) {
        if (held.hit.earlier) continue;
        for (const std::string& id : held.rule->suppresses) {
            auto other = std::find_if(rules.rules.begin(), rules.rules.end(), [&](const Rule& r) { return r.id == id; });
            if (other == rules.rules.end()) continue;
            EntryRef found;
            for (const EntryRef& entry : week)
                if (entry->n < last.start->n && passes(other->bad, *entry)) found = entry;
            if (found) {
                held.hit.earlier = found;
                held.hit.earlierVia = id;
            }
        }
    }
    std::erase_if(holding, [&](const Holding& held) { return replaced.contains(held.rule->id); });
    std::stable_sort(holding.begin(), holding.end(), [](const Holding& a, const Holding& b) {
        int rankA = certaintyRank(a.rule->certainty), rankB = certaintyRank(b.rule->certainty);
        return rankA != rankB ? rankA < rankB : a.position < b.position;
    });
    for (const Holding& held : holding) {
        Finding finding = Finding::make(*held.rule, held.hit, held.tips, shown, holdingIds);
        (held.rule->certainty == "info" ? result.info : result.findings).push_back(std::move(finding));
    }
    // After the sort the first finding has the strongest certainty, so it alone sets the verdict;
    // info entries don't affect it.
    if (result.findings.empty()) result.verdict = "none";
    else result.verdict = result.findings.front().certainty == "certain" ? "found" : "likely";
    result.runs = static_cast<int64_t>(allRuns.size());
    for (const RunOf& run : allRuns)
        if (run.start->ts >= cut) ++result.weekRuns;
    Run lastRun{last.start->ts, last.version, {}};
    for (const EntryRef& entry : last.entries) lastRun.entries.push_back(Line{entry->n, shown(*entry)});
    result.lastRun = std::move(lastRun);
    return finish();
}

}  // namespace quendra::LogCheck

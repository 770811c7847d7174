/*
 * Keeps the user's rules in one list behind a reader-writer lock: changes take it exclusively, the
 * lookup and the count share it. Calls that are given a key or a text lower-case it before
 * locking, so the lock is held only for work on the list. `add_rule` keeps keys unique, and
 * therefore the first hit of the linear search in `parse` is the only one.
 */
#include "TextNorm/lib/custom_rules.hpp"

#include "TextNorm/itn/en/spoken_text.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace textnorm::custom_rules {
namespace {

struct RuleList {
    std::shared_mutex lock;
    std::vector<std::pair<std::string, std::string>> rules;
};

// Built on the first call, so code that runs during static initialization can already use it; the
// language guarantees a single construction even when first calls race.
RuleList& ruleList() {
    static RuleList list;
    return list;
}

}  // namespace

void add_rule(std::string_view key, std::string_view value) {
    std::string lowerKey = unicode::lowercased(key);
    RuleList& list = ruleList();
    std::unique_lock writing(list.lock);
    const auto existing = std::find_if(list.rules.begin(), list.rules.end(), [&](const auto& rule) { return rule.first == lowerKey; });
    if (existing != list.rules.end())
        existing->second = std::string(value);
    else
        list.rules.emplace_back(std::move(lowerKey), std::string(value));
}

bool remove_rule(std::string_view key) {
    const std::string lowerKey = unicode::lowercased(key);
    RuleList& list = ruleList();
    std::unique_lock writing(list.lock);
    return std::erase_if(list.rules, [&](const auto& rule) { return rule.first == lowerKey; }) > 0;
}

void clear_rules() {
    RuleList& list = ruleList();
    std::unique_lock writing(list.lock);
    list.rules.clear();
}

std::uint64_t rule_count() {
    RuleList& list = ruleList();
    std::shared_lock reading(list.lock);
    return list.rules.size();
}

std::optional<std::string> parse(std::string_view text) {
    const std::string query = itn::en::trimmedText(unicode::lowercased(text));
    RuleList& list = ruleList();
    std::shared_lock reading(list.lock);
    for (const auto& [key, value] : list.rules)
        if (key == query) return value;  // copied while the lock is held
    return std::nullopt;
}

}  // namespace textnorm::custom_rules

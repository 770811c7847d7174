#include "Velomir/ASR/Vocabulary/BKTree.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/StringUtils.hpp"

#include <algorithm>

namespace velomir {
namespace {

int distanceBetween(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return static_cast<int>(StringUtils::editDistance(a, b));
}

}  // namespace

BKTree::BKTree(const std::vector<CustomVocabularyTerm>& terms) : termCount_(terms.size()) {
    if (terms.empty()) return;
    nodes_.reserve(terms.size());
    std::vector<std::vector<std::string>> keys;
    keys.reserve(terms.size());
    for (const auto& term : terms) keys.push_back(unicode::characters(term.textLowercased));
    auto makeNode = [&](std::size_t termIndex) {
        const auto& term = terms[termIndex];
        nodes_.push_back({term, term.textLowercased, {}, keys[termIndex]});
        return nodes_.size() - 1;
    };

    // A group of terms (in input order) whose first becomes a node; the rest are split by their
    // distance to it. Worked from an explicit list, so a long chain of duplicates cannot exhaust
    // the call stack.
    struct Group {
        std::vector<std::size_t> termIndices;
        std::size_t parent;
        int key;
    };
    std::vector<std::size_t> all(terms.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<Group> pending{{std::move(all), 0, -1}};
    while (!pending.empty()) {
        Group group = std::move(pending.back());
        pending.pop_back();
        const std::size_t node = makeNode(group.termIndices.front());
        if (group.key >= 0) nodes_[group.parent].children.emplace(group.key, node);

        std::map<int, std::vector<std::size_t>> byDistance;
        for (std::size_t i = 1; i < group.termIndices.size(); ++i) {
            const std::size_t termIndex = group.termIndices[i];
            byDistance[distanceBetween(keys[termIndex], nodes_[node].characters)].push_back(termIndex);
        }
        for (auto& [key, members] : byDistance) pending.push_back({std::move(members), node, key});
    }
}

std::vector<BKTree::SearchResult> BKTree::search(std::string_view query, int maxDistance) const {
    std::vector<SearchResult> results;
    if (nodes_.empty() || maxDistance < 0) return results;
    const auto queryCharacters = unicode::characters(unicode::lowercased(query));

    std::vector<std::size_t> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        const int d = distanceBetween(queryCharacters, node.characters);
        if (d <= maxDistance) results.push_back({node.term, node.normalizedText, d});
        // Triangle inequality: only subtrees in the band [d - max, d + max] can hold matches.
        const auto first = node.children.lower_bound(std::max(0, d - maxDistance));
        const auto last = node.children.upper_bound(d + maxDistance);
        for (auto child = first; child != last; ++child) stack.push_back(child->second);
    }
    return results;
}

}  // namespace velomir

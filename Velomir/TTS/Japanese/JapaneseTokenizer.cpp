/*
 * Finds the cheapest way to cut a text into dictionary words and unknown words. tokenize sets up a
 * Lattice for one call: charactersOf fixes the character offsets, build walks them from left to
 * right, and addNode links each new node to its best predecessor. bestPath then follows those
 * links back from the end, so it has to run after build. Nodes refer to one another by index into
 * nodes_, and ends_ maps a byte offset to the nodes that a word starting there may follow.
 */
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <limits>
#include <set>
#include <unordered_map>

namespace velomir {
namespace {

struct Character {
    size_t offset = 0;
    size_t length = 0;
    char32_t scalar = 0;
};

struct Candidate {
    int64_t byteLength = 0;
    int64_t leftID = 0;
    int64_t rightID = 0;
    int64_t cost = 0;
    int64_t featureOffset = 0;
    bool isUnknown = false;
};

// The cost is the total from the start of the text through this word, connections included, not
// the word's own cost. The predecessor is an index into nodes_, -1 for the start node.
struct Node {
    int64_t start = 0;
    int64_t end = 0;
    int64_t cost = 0;
    int64_t rightID = 0;
    int64_t featureOffset = -1;
    bool isUnknown = false;
    int64_t charType = 0;
    int64_t previous = -1;
};

// The scalars of the text with their byte offsets; a malformed byte is one U+FFFD of one byte.
std::vector<Character> charactersOf(std::string_view bytes) {
    std::vector<Character> characters;
    size_t offset = 0;
    while (offset < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[offset]);
        // The lead byte gives a provisional length; a sequence running past the end of the text is
        // cut to one byte.
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (offset + length > bytes.size()) length = 1;
        const std::u32string scalars = unicode::codePoints(bytes.substr(offset, length));
        // A decoded U+FFFD is accepted just when the text really spells that character. Otherwise
        // one byte is consumed and scanning resumes at the next, so a valid character after a
        // broken sequence is still found.
        const bool whole = scalars.size() == 1 && (scalars[0] != 0xFFFD || bytes.substr(offset, length) == "\uFFFD");
        if (!whole) length = 1;
        characters.push_back({offset, length, whole ? scalars[0] : char32_t(0xFFFD)});
        offset += length;
    }
    return characters;
}

class Lattice {
public:
    Lattice(const JapaneseMecabDictionary& dictionary, std::string_view bytes)
        : dictionary_(dictionary), bytes_(bytes), characters_(charactersOf(bytes)) {
        // Node 0 stands for the start of the text, with cost 0 and right context 0. Being no word,
        // it is left out of the result.
        nodes_.push_back({});
        ends_[0] = {0};
    }

    void build() {
        for (size_t index = 0; index < characters_.size(); ++index) {
            const Character& c = characters_[index];
            auto reachable = ends_.find(c.offset);
            // No path ends at this offset, so a word starting here could not be joined to the text
            // before it.
            if (reachable == ends_.end() || reachable->second.empty()) continue;
            if (unicode::isWhitespace(c.scalar)) {
                // Copied first, because inserting into ends_ may rehash the map and invalidate the
                // iterator. The nodes are appended, which keeps any word that already ends after
                // the space.
                const std::vector<int64_t> here = reachable->second;
                auto& next = ends_[c.offset + c.length];
                next.insert(next.end(), here.begin(), here.end());
                continue;
            }
            std::vector<Candidate> candidates;
            for (const auto& entry : dictionary_.system().lookup(bytes_, c.offset, bytes_.size()))
                candidates.push_back({entry.byteLength, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, false});
            const JapaneseMecabDictionary::CharInfo info = dictionary_.charInfo(c.scalar);
            // With invoke set, unknown words are offered even where the system dictionary has
            // matches, and the two compete on cost.
            if (candidates.empty() || info.invoke) addUnknownCandidates(index, info, candidates);
            for (const Candidate& candidate : candidates) addNode(c.offset, candidate, info.defaultType);
        }
    }

    std::vector<JapaneseTokenizer::Word> bestPath() const {
        std::vector<JapaneseTokenizer::Word> words;
        auto last = ends_.find(bytes_.size());
        if (last == ends_.end()) return words;
        int64_t best = -1;
        int64_t bestCost = std::numeric_limits<int64_t>::max();
        for (int64_t index : last->second) {
            // Whitespace can carry node 0 to the end; a text of nothing else then yields no words.
            if (index == 0) continue;
            const Node& node = nodes_[size_t(index)];
            // The closing connection to context 0 counts too, so the node with the lowest cost so
            // far need not win.
            const int64_t total = node.cost + dictionary_.connectionCost(node.rightID, 0);
            if (total < bestCost) {
                bestCost = total;
                best = index;
            }
        }
        std::vector<const Node*> path;
        for (int64_t index = best; index >= 1; index = nodes_[size_t(index)].previous) path.push_back(&nodes_[size_t(index)]);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Node& node = **it;
            JapaneseTokenizer::Word word;
            word.surface = unicode::utf8(unicode::codePoints(bytes_.substr(size_t(node.start), size_t(node.end - node.start))));
            // An unknown word's feature offset comes from the unknown dictionary and would point
            // at the wrong data in the system one.
            if (!node.isUnknown) {
                auto fields = dictionary_.system().features(node.featureOffset);
                word.pron = std::move(fields[1]);
                word.kana = std::move(fields[2]);
            }
            word.charType = node.charType;
            word.isUnknown = node.isUnknown;
            words.push_back(std::move(word));
        }
        return words;
    }

private:
    void addUnknownCandidates(size_t index, const JapaneseMecabDictionary::CharInfo& info,
                              std::vector<Candidate>& candidates) const {
        // Category membership fills the low 18 bits. A default category from 18 up gives 0, so no
        // character continues the run and the one-character fallback below applies. The test
        // against 32 keeps the shift defined.
        const uint32_t bit = info.defaultType < 32 ? (uint32_t(1) << info.defaultType) & 0x3FFFF : 0;
        auto continues = [&](size_t k) {
            return k < characters_.size() && (dictionary_.charInfo(characters_[k].scalar).type & bit) != 0;
        };
        // Needs k greater than index, as it measures to the end of character k - 1.
        auto bytesUpTo = [&](size_t k) {  // bytes of characters index ..< k
            return int64_t(characters_[k - 1].offset + characters_[k - 1].length - characters_[index].offset);
        };
        // A set, since the grouped run and the counted prefixes can coincide: a run of two
        // characters with length 2 would otherwise offer its two-character word twice.
        std::set<int64_t> lengths;
        if (info.group) {
            size_t k = index;
            while (continues(k)) ++k;
            if (k > index) lengths.insert(bytesUpTo(k));
        }
        for (int64_t count = 1; count <= info.length; ++count) {
            if (!continues(index + size_t(count) - 1)) break;
            lengths.insert(bytesUpTo(index + size_t(count)));
        }
        if (lengths.empty()) lengths.insert(int64_t(characters_[index].length));
        const auto& names = dictionary_.categoryNames();
        const std::string name =
            info.defaultType < int64_t(names.size()) ? names[size_t(info.defaultType)] : std::string("DEFAULT");
        const auto entries = dictionary_.unknown().exactLookup(name);
        for (int64_t length : lengths)
            for (const auto& entry : entries)
                candidates.push_back({length, entry.leftID, entry.rightID, entry.cost, entry.featureOffset, true});
    }

    void addNode(size_t start, const Candidate& candidate, int64_t charType) {
        int64_t best = -1;
        int64_t bestTotal = 0;
        for (int64_t index : ends_[start]) {
            const Node& previous = nodes_[size_t(index)];
            const int64_t total =
                previous.cost + candidate.cost + dictionary_.connectionCost(previous.rightID, candidate.leftID);
            // The comparison is strict, so the earliest predecessor wins a tie.
            if (best < 0 || total < bestTotal) {
                best = index;
                bestTotal = total;
            }
        }
        if (best < 0) return;
        const int64_t end = int64_t(start) + candidate.byteLength;
        // Appended after the loop, because growing nodes_ would invalidate the reference taken
        // there.
        nodes_.push_back({int64_t(start), end, bestTotal, candidate.rightID, candidate.featureOffset,
                          candidate.isUnknown, charType, best});
        ends_[size_t(end)].push_back(int64_t(nodes_.size() - 1));
    }

    const JapaneseMecabDictionary& dictionary_;
    std::string_view bytes_;
    std::vector<Character> characters_;
    std::vector<Node> nodes_;
    std::unordered_map<size_t, std::vector<int64_t>> ends_;
};

}  // namespace

std::vector<JapaneseTokenizer::Word> JapaneseTokenizer::tokenize(std::string_view text) const {
    if (text.empty()) return {};
    // The lattice keeps a view of the text and a reference to the dictionary, so it must not
    // outlive this call.
    Lattice lattice(*dictionary_, text);
    lattice.build();
    return lattice.bestPath();
}

}  // namespace velomir

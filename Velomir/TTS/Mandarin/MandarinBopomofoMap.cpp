/*
 * Writes one pinyin syllable as the symbols a Mandarin voice reads. The spelling is first brought
 * to a plain initial-plus-final form, the initial is split off, the final is respelled to suit
 * that initial, and both are looked up before the suffix and tone are added. The tables are
 * function-local statics, built on first use and then only read. Each name in initialOrder() must
 * also be a key of initials(), because the lookup there throws for an unknown one.
 */
#include "Velomir/TTS/Mandarin/MandarinBopomofoMap.hpp"

namespace velomir::MandarinBopomofoMap {

const std::unordered_map<std::string, std::string>& initials() {
    static const std::unordered_map<std::string, std::string> table = {
        {"b", "ㄅ"}, {"p", "ㄆ"}, {"m", "ㄇ"}, {"f", "ㄈ"},  {"d", "ㄉ"},  {"t", "ㄊ"},  {"n", "ㄋ"},
        {"l", "ㄌ"}, {"g", "ㄍ"}, {"k", "ㄎ"}, {"h", "ㄏ"},  {"j", "ㄐ"},  {"q", "ㄑ"},  {"x", "ㄒ"},
        {"zh", "ㄓ"}, {"ch", "ㄔ"}, {"sh", "ㄕ"}, {"r", "ㄖ"}, {"z", "ㄗ"}, {"c", "ㄘ"}, {"s", "ㄙ"},
    };
    return table;
}

// An initial that begins with another must stand before it: with "z" ahead of "zh", "zhong" would
// split into "z" and "hong", and "hong" is no final.
const std::vector<std::string>& initialOrder() {
    static const std::vector<std::string> order = {"zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l",
                                                   "g",  "k",  "h",  "j", "q", "x", "r", "z", "c", "s"};
    return order;
}

const std::unordered_map<std::string, std::string>& finals() {
    static const std::unordered_map<std::string, std::string> table = {
        {"a", "ㄚ"},    {"o", "ㄛ"},   {"e", "ㄜ"},    {"ie", "ㄝ"},  {"ai", "ㄞ"},   {"ei", "ㄟ"},   {"ao", "ㄠ"},
        {"ou", "ㄡ"},   {"an", "ㄢ"},  {"en", "ㄣ"},   {"ang", "ㄤ"}, {"eng", "ㄥ"},  {"er", "ㄦ"},   {"i", "ㄧ"},
        {"u", "ㄨ"},    {"v", "ㄩ"},   {"ii", "ㄭ"},   {"iii", "十"}, {"ve", "月"},   {"ia", "压"},   {"ian", "言"},
        {"iang", "阳"}, {"iao", "要"}, {"in", "阴"},   {"ing", "应"}, {"iong", "用"}, {"iou", "又"},  {"ong", "中"},
        {"ua", "穵"},   {"uai", "外"}, {"uan", "万"},  {"uang", "王"}, {"uei", "为"}, {"uen", "文"},  {"ueng", "瓮"},
        {"uo", "我"},   {"van", "元"}, {"vn", "云"},
    };
    return table;
}

const std::unordered_set<std::string>& punctuation() {
    static const std::unordered_set<std::string> set = {";", ":", ",", ".", "!", "?", "/", "—",
                                                        "…", "\"", "(", ")", "“", "”", " "};
    return set;
}

namespace {

// Spellings of syllables that have no initial. The results start with i, u or v, which no initial
// does, so the whole result is later taken as the final. A y or w syllable not listed here, such
// as "yo", finds no final and is refused.
const std::unordered_map<std::string, std::string>& zeroInitialRewrites() {
    static const std::unordered_map<std::string, std::string> table = {
        {"yi", "i"},     {"ya", "ia"},   {"ye", "ie"},   {"yao", "iao"},   {"you", "iou"},   {"yan", "ian"},
        {"yin", "in"},   {"yang", "iang"}, {"ying", "ing"}, {"yong", "iong"}, {"wu", "u"},    {"wa", "ua"},
        {"wo", "uo"},    {"wai", "uai"}, {"wei", "uei"}, {"wan", "uan"},   {"wen", "uen"},   {"wang", "uang"},
        {"weng", "ueng"}, {"yu", "v"},   {"yue", "ve"},  {"yuan", "van"},  {"yun", "vn"},
    };
    return table;
}

}  // namespace

std::optional<std::string> encode(std::string_view base, int tone, bool erhua) {
    if (base.empty()) return std::nullopt;
    std::string syllable(base);
    if (const auto rewrite = zeroInitialRewrites().find(syllable); rewrite != zeroInitialRewrites().end())
        syllable = rewrite->second;
    std::string initial;
    for (const auto& candidate : initialOrder())
        if (syllable.starts_with(candidate)) {
            initial = candidate;
            break;
        }
    std::string final = syllable.substr(initial.size());
    // One written "i" stands for three sounds: "zi" gets "ii", "shi" gets "iii", while "di" and
    // the rewritten "yi" keep "i".
    if (final == "i") {
        if (initial == "z" || initial == "c" || initial == "s") final = "ii";
        else if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") final = "iii";
    }
    // After j, q and x a written u is ü: "xuan" gives "van", but "lu" keeps its u. This must run
    // before "un" is expanded below: "qun" becomes "vn" here, whereas "uen" would turn into "ven",
    // which is no final.
    if ((initial == "j" || initial == "q" || initial == "x") && final.starts_with('u')) final[0] = 'v';
    std::string code;
    if (!initial.empty()) {
        // Pinyin shortens these finals after an initial, and the table holds only the full forms:
        // "hui" is looked up as "uei", "liu" as "iou".
        if (final == "ui") final = "uei";
        else if (final == "un") final = "uen";
        else if (final == "iu") final = "iou";
        code = initials().at(initial);
    }
    // A bare initial is accepted, so "m" with tone 2 gives "ㄇ2".
    if (!final.empty()) {
        const auto symbol = finals().find(final);
        if (symbol == finals().end()) return std::nullopt;
        code += symbol->second;
    }
    // The suffix goes between the final and the digit: "hua", tone 1, r-coloured gives "ㄏ穵ㄦ1".
    if (erhua) code += finals().at("er");
    if (tone >= 1 && tone <= 5) code += char('0' + tone);
    return code;
}

}  // namespace velomir::MandarinBopomofoMap

/*
 * Turns one tokenized word into phoneme text. wordPhonemes chooses a route from the surface and
 * the category; for a hiragana word it walks the reading and hands each character, with both
 * neighbours, to kanaPhoneme. A pair of kana is written when its second character is reached: the
 * first returns nothing, the second looks back and returns the whole pair. The lookups go through
 * tablePhoneme into one constant map, and nothing is remembered between calls.
 */
#include "Velomir/TTS/Japanese/JapaneseKanaPhonemes.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <unordered_map>
#include <vector>

namespace velomir::JapaneseCutlet {
namespace {

// The map is built on the first call and then shared, and the language makes that first
// initialization thread-safe. っ, ん and ー have no entry because their sound depends on context. ヷ
// to ヺ are keyed as katakana since hiragana() leaves them alone. The two combining marks map to an
// empty string, which means known but silent, unlike a missing key.
const std::unordered_map<std::string, std::string>& table() {
    static const std::unordered_map<std::string, std::string> phonemes{
        {"ぁ", "a"}, {"あ", "a"}, {"ぃ", "i"}, {"い", "i"}, {"ぅ", "ɯ"}, {"う", "ɯ"},
        {"ぇ", "e"}, {"え", "e"}, {"ぉ", "o"}, {"お", "o"}, {"か", "ka"}, {"が", "ɡa"},
        {"き", "kʲi"}, {"ぎ", "ɡʲi"}, {"く", "kɯ"}, {"ぐ", "ɡɯ"}, {"け", "ke"}, {"げ", "ɡe"},
        {"こ", "ko"}, {"ご", "ɡo"}, {"さ", "sa"}, {"ざ", "ʣa"}, {"し", "ɕi"}, {"じ", "ʥi"},
        {"す", "sɨ"}, {"ず", "zɨ"}, {"せ", "se"}, {"ぜ", "ʣe"}, {"そ", "so"}, {"ぞ", "ʣo"},
        {"た", "ta"}, {"だ", "da"}, {"ち", "ʨi"}, {"ぢ", "ʥi"}, {"つ", "ʦɨ"}, {"づ", "zɨ"},
        {"て", "te"}, {"で", "de"}, {"と", "to"}, {"ど", "do"}, {"な", "na"}, {"に", "ɲi"},
        {"ぬ", "nɯ"}, {"ね", "ne"}, {"の", "no"}, {"は", "ha"}, {"ば", "ba"}, {"ぱ", "pa"},
        {"ひ", "çi"}, {"び", "bʲi"}, {"ぴ", "pʲi"}, {"ふ", "ɸɯ"}, {"ぶ", "bɯ"}, {"ぷ", "pɯ"},
        {"へ", "he"}, {"べ", "be"}, {"ぺ", "pe"}, {"ほ", "ho"}, {"ぼ", "bo"}, {"ぽ", "po"},
        {"ま", "ma"}, {"み", "mʲi"}, {"む", "mɯ"}, {"め", "me"}, {"も", "mo"}, {"ゃ", "ja"},
        {"や", "ja"}, {"ゅ", "jɯ"}, {"ゆ", "jɯ"}, {"ょ", "jo"}, {"よ", "jo"}, {"ら", "ɾa"},
        {"り", "ɾʲi"}, {"る", "ɾɯ"}, {"れ", "ɾe"}, {"ろ", "ɾo"}, {"ゎ", "βa"}, {"わ", "βa"},
        {"ゐ", "i"}, {"ゑ", "e"}, {"を", "o"}, {"ゔ", "vɯ"}, {"ゕ", "ka"}, {"ゖ", "ke"},
        {"ヷ", "va"}, {"ヸ", "vʲi"}, {"ヹ", "ve"}, {"ヺ", "vo"}, {"いぇ", "je"}, {"うぃ", "βi"},
        {"うぇ", "βe"}, {"うぉ", "βo"}, {"きぇ", "kʲe"}, {"きゃ", "kʲa"}, {"きゅ", "kʲɨ"}, {"きょ", "kʲo"},
        {"ぎゃ", "ɡʲa"}, {"ぎゅ", "ɡʲɨ"}, {"ぎょ", "ɡʲo"}, {"くぁ", "kᵝa"}, {"くぃ", "kᵝi"}, {"くぇ", "kᵝe"},
        {"くぉ", "kᵝo"}, {"ぐぁ", "ɡᵝa"}, {"ぐぃ", "ɡᵝi"}, {"ぐぇ", "ɡᵝe"}, {"ぐぉ", "ɡᵝo"}, {"しぇ", "ɕe"},
        {"しゃ", "ɕa"}, {"しゅ", "ɕɨ"}, {"しょ", "ɕo"}, {"じぇ", "ʥe"}, {"じゃ", "ʥa"}, {"じゅ", "ʥɨ"},
        {"じょ", "ʥo"}, {"ちぇ", "ʨe"}, {"ちゃ", "ʨa"}, {"ちゅ", "ʨɨ"}, {"ちょ", "ʨo"}, {"ぢゃ", "ʥa"},
        {"ぢゅ", "ʥɨ"}, {"ぢょ", "ʥo"}, {"つぁ", "ʦa"}, {"つぃ", "ʦʲi"}, {"つぇ", "ʦe"}, {"つぉ", "ʦo"},
        {"てぃ", "tʲi"}, {"てゅ", "tʲɨ"}, {"でぃ", "dʲi"}, {"でゅ", "dʲɨ"}, {"とぅ", "tɯ"}, {"どぅ", "dɯ"},
        {"にぇ", "ɲe"}, {"にゃ", "ɲa"}, {"にゅ", "ɲɨ"}, {"にょ", "ɲo"}, {"ひぇ", "çe"}, {"ひゃ", "ça"},
        {"ひゅ", "çɨ"}, {"ひょ", "ço"}, {"びゃ", "bʲa"}, {"びゅ", "bʲɨ"}, {"びょ", "bʲo"}, {"ぴゃ", "pʲa"},
        {"ぴゅ", "pʲɨ"}, {"ぴょ", "pʲo"}, {"ふぁ", "ɸa"}, {"ふぃ", "ɸʲi"}, {"ふぇ", "ɸe"}, {"ふぉ", "ɸo"},
        {"ふゅ", "ɸʲɨ"}, {"ふょ", "ɸʲo"}, {"みゃ", "mʲa"}, {"みゅ", "mʲɨ"}, {"みょ", "mʲo"}, {"りゃ", "ɾʲa"},
        {"りゅ", "ɾʲɨ"}, {"りょ", "ɾʲo"}, {"ゔぁ", "va"}, {"ゔぃ", "vʲi"}, {"ゔぇ", "ve"}, {"ゔぉ", "vo"},
        {"ゔゅ", "bʲɨ"}, {"ゔょ", "bʲo"}, {"。", "."}, {"、", ","}, {"？", "?"}, {"！", "!"},
        {"「", "“"}, {"」", "”"}, {"『", "“"}, {"』", "”"}, {"：", ":"}, {"；", ";"},
        {"（", "("}, {"）", ")"}, {"《", "("}, {"》", ")"}, {"【", "["}, {"】", "]"},
        {"・", " "}, {"，", ","}, {"～", "—"}, {"〜", "—"}, {"—", "—"}, {"«", "“"},
        {"»", "”"}, {"\u309A", ""}, {"\u3099", ""}};
    return phonemes;
}

// っ and ゎ are left out: っ has its own rule in kanaPhoneme, and ゎ is read through its own table
// entry even when it stands alone.
bool isSmallKana(std::string_view c) {
    for (std::string_view small : {"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ"})
        if (c == small) return true;
    return false;
}

// A key that is missing from the table becomes silence here, so callers can concatenate without
// checking.
std::string valueOr(std::string_view key) { return tablePhoneme(key).value_or(""); }

// Chooses ん by the first scalar of the next kana's phoneme, not by its spelling. In しんぶん the first
// ん sees ぶ, "bɯ", and gives "m"; the last one has no successor and gives "ɴ". A next character
// without a table entry, such as っ, also gives "ɴ".
std::string nasal(std::optional<std::string_view> next) {
    const auto value = next ? tablePhoneme(*next) : std::nullopt;
    if (!value || value->empty()) return "ɴ";
    switch (unicode::firstCodePoint(*value)) {
        case U'm': case U'p': case U'b': return "m";
        case U'k': case U'ɡ': return "ŋ";
        case U'ɲ': case U'ʨ': case U'ʥ': return "ɲ";
        case U'n': case U't': case U'd': case U'ɾ': case U'z': return "n";
        default: return "ɴ";
    }
}

// The text without its last scalar.
std::string withoutLastScalar(const std::string& text) {
    // Cutting by code point keeps the UTF-8 whole, because many of the phoneme letters take more
    // than one byte.
    std::u32string scalars = unicode::codePoints(text);
    if (!scalars.empty()) scalars.pop_back();
    return unicode::utf8(scalars);
}

}  // namespace

// The map hashes std::string, so the view is copied for the lookup. An empty result string means a
// silent entry and nullopt means no entry; the symbol route in wordPhonemes depends on that
// difference.
std::optional<std::string> tablePhoneme(std::string_view key) {
    auto it = table().find(std::string(key));
    if (it == table().end()) return std::nullopt;
    return it->second;
}

std::string hiragana(std::string_view reading) {
    std::u32string scalars = unicode::codePoints(reading);
    // The two kana blocks run in parallel, 0x60 apart: カ U+30AB becomes か U+304B. ー, ヽ and ヾ lie
    // above the range and stay as they are, which is why kanaPhoneme accepts both the hiragana and
    // the katakana repeat marks.
    for (char32_t& c : scalars)
        if (c >= 0x30A1 && c <= 0x30F6) c -= 0x60;
    return unicode::utf8(scalars);
}

std::optional<std::string> voiced(std::string_view kana) {
    // The two rows are matched by index, so they must keep the same length and order. A kana
    // outside the plain row, including one already voiced, gives nullopt.
    static const std::vector<std::string> plain = unicode::characters("かきくけこさしすせそたちつてとはひふへほ");
    static const std::vector<std::string> voicedRow = unicode::characters("がぎぐげござじずぜぞだぢづでどばびぶべぼ");
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] == kana) return voicedRow[i];
    return std::nullopt;
}

std::string kanaPhoneme(std::optional<std::string_view> previous, std::string_view current,
                        std::optional<std::string_view> next) {
    // Repeat marks are settled before any pair lookup. ゝ and ヽ repeat the previous kana's table
    // value, so さゝ gives "sasa"; ゞ and ヾ voice it first, so すゞ goes す, ず, "zɨ". With no
    // predecessor or no voiced form they are silent, as 〃 and 々 are in every case.
    if (current == "〃" || current == "々" || current == "ゝ" || current == "ゞ" || current == "ヽ" || current == "ヾ") {
        if (!previous) return "";
        if (current == "ゝ" || current == "ヽ") return valueOr(*previous);
        if (current == "ゞ" || current == "ヾ")
            if (auto v = voiced(*previous))
                if (auto value = tablePhoneme(*v)) return *value;
        return "";
    }
    // This has to come before the small kana rule below, which would silence the second half. For
    // きゃ, き returns nothing because the pair exists, then ゃ finds きゃ here and returns "kʲa".
    if (previous)
        if (auto pair = tablePhoneme(std::string(*previous) + std::string(current))) return *pair;
    if (next && tablePhoneme(std::string(current) + std::string(*next))) return "";
    // A small kana that forms no listed pair replaces the vowel of the kana before it. For みぇ,
    // "mʲi" loses its "i" and gains "e", giving "mʲe".
    if (next && isSmallKana(*next)) {
        if (current == "っ") return "";
        return withoutLastScalar(valueOr(current)) + valueOr(*next);
    }
    // Either the previous character already wrote this small kana's vowel, or the small kana opens
    // the reading; it adds nothing in both cases, although the table has a value for it.
    if (isSmallKana(current)) return "";
    if (current == "ー") return "ː";
    if (current == "っ") return "ʔ";
    if (current == "ん") return nasal(next);
    return valueOr(current);
}

std::string wordPhonemes(const Word& word) {
    const std::vector<std::string> characters = unicode::characters(word.surface);
    bool ascii = true;
    // A CR LF pair can arrive as one character of two bytes, so it is accepted by name beside the
    // single ASCII bytes.
    for (const std::string& c : characters)
        if (!(c == "\r\n" || (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80))) ascii = false;
    // This is decided before the category is looked at, so "OK" passes through under any charType.
    // An empty surface also ends here and returns empty.
    if (ascii) return word.surface;
    std::string out;
    if (word.charType == kSymbolCategory) {
        // A symbol without an entry is kept as written, while one mapped to an empty string
        // disappears.
        for (const std::string& c : characters) out += tablePhoneme(c).value_or(c);
        return out;
    }
    if (word.charType != kHiraganaCategory) return "";
    // From here on only the reading counts; the surface served for the ASCII test alone.
    const std::vector<std::string> kana = unicode::characters(word.hira);
    for (size_t i = 0; i < kana.size(); ++i) {
        // The neighbours are views into kana, which must not change while the loop runs.
        const std::optional<std::string_view> previous = i > 0 ? std::optional<std::string_view>(kana[i - 1]) : std::nullopt;
        const std::optional<std::string_view> next =
            i + 1 < kana.size() ? std::optional<std::string_view>(kana[i + 1]) : std::nullopt;
        out += kanaPhoneme(previous, kana[i], next);
    }
    return out;
}

}  // namespace velomir::JapaneseCutlet

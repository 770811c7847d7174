/*
 * Corrects and completes the pronunciation of one French word at a time, using its spelling as
 * evidence. Strings are decoded to Unicode scalars where positions matter and encoded back to
 * UTF-8 afterwards. adjustPhonemes is a chain of small corrections whose order counts, since a
 * later step judges the neighbours an earlier one left. applyLiaison picks a rule by the last
 * written letter and then looks at the last sound, to tell a silent consonant from a spoken one.
 * Stress placement is shared: the vowel corrections use the same stress vowel that applyStress
 * marks. The shared tables and patterns do not change once built.
 */
#include "Velomir/TTS/French/FrenchPhonemeRules.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <unordered_map>
#include <unordered_set>

namespace velomir::FrenchPhonology {
namespace {

using naturallanguage::Regex;

constexpr std::u32string_view vowelPhonemes = U"aeiouyøœɛɔɑəɜ";
// ɡ here is the script letter, not the ASCII g, which adjustPhonemes replaces before any rule
// tests for consonants. The combining tilde is in none of these sets, so in a nasal vowel the base
// counts as a vowel and the scalar after it as neither vowel nor consonant.
constexpr std::u32string_view consonantPhonemes = U"bdfɡklmnpstvzʃʒʁjwɲŋ";
constexpr std::u32string_view liquidGlidePhonemes = U"ʁlj";
constexpr char32_t combiningTilde = U'\u0303';
constexpr std::string_view acronymVowels = "AEIOUYÀÂÉÈÊËÎÏÔÛÙÜ";

std::vector<std::string> groupOneCaptures(const std::optional<Regex>& regex, std::string_view text) {
    std::vector<std::string> captures;
    if (!regex) return captures;
    // groups starts at capture group 1, so groups[0] is the group that group(text, 1) reads. The
    // captures are copied into strings and do not depend on the text afterwards.
    for (const auto& match : regex->allMatches(text))
        if (!match.groups.empty() && match.groups[0]) captures.emplace_back(match.group(text, 1));
    return captures;
}

bool inSet(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }
bool isStressMark(char32_t c) { return c == primaryStressMark || c == secondaryStressMark; }

// The spelling patterns, compiled once; a member is empty when its pattern did not compile.
struct SpellingPatterns {
    std::optional<Regex> writtenBBeforeVoiceless = Regex::compile("b[tsc]");
    // The lookahead leaves the following consonant out of the match, so replacing the match
    // changes the p alone.
    std::optional<Regex> pBeforeVoiceless = Regex::compile("p(?=[tsk])");
    std::optional<Regex> eBeforeDoubledConsonant = Regex::compile("e(ll|ss|tt|nn|mm|rr)");
    std::optional<Regex> oBeforeDoubledConsonant = Regex::compile("o(mm|nn|pp|ll|tt|rr|ff|cc)");
    std::optional<Regex> innerPalatalNasal = Regex::compile("ɲ(?!$)");
    std::optional<Regex> finalPalatalNasalAfterOpenVowel = Regex::compile("(?<=[aeɛ])ɲ$");
    std::optional<Regex> glideAfterCluster = Regex::compile("(?<=[bdfɡkpstv][lʁ])ij(?=[aeiouyøœɛɔɑə])");
    // After ô or û come letters that are not vowels, then at most a final e and s. côte matches;
    // hôpital does not, because its i follows the p.
    std::optional<Regex> longCircumflexVowel = Regex::compile("[ôû][^aeiouyéèêàâîôû]*e?s?$");
    std::optional<Regex> silentPluralEnding = Regex::compile("(is|us|és)$");
    std::optional<Regex> soundedTEnding = Regex::compile("(ait|aient|eut|ont)$");
};

const SpellingPatterns& patterns() {
    static const SpellingPatterns compiled;
    return compiled;
}

const std::unordered_map<std::string, std::string_view>& letterNames() {
    static const std::unordered_map<std::string, std::string_view> names{
        {"a", "a"},  {"b", "be"}, {"c", "se"}, {"d", "de"}, {"e", "ə"},  {"f", "ɛf"},      {"g", "ʒe"},
        {"h", "aʃ"}, {"i", "i"},  {"j", "ʒi"}, {"k", "ka"}, {"l", "ɛl"}, {"m", "ɛm"},      {"n", "ɛn"},
        {"o", "o"},  {"p", "pe"}, {"q", "ky"}, {"r", "ɛʁ"}, {"s", "ɛs"}, {"t", "te"},      {"u", "y"},
        {"v", "ve"}, {"w", "dubləve"},         {"x", "iks"}, {"y", "iɡʁɛk"},               {"z", "zɛd"}};
    return names;
}

using WordSet = std::unordered_set<std::string_view>;

// The words in these liaison sets are compared with the spelling after applyLiaison has removed
// apostrophes.
const WordSet& liaisonZWords() {
    static const WordSet words{"plus",   "nous",  "vous",     "sous",  "dans", "pas",  "mais",
                               "très",   "jamais", "trois",   "moins", "puis", "depuis", "alors",
                               "toujours", "après", "dès",    "chez",  "assez"};
    return words;
}
const WordSet& liaisonZReplaceWords() {
    static const WordSet words{"six", "dix"};
    return words;
}
const WordSet& liaisonNWords() {
    // lun is l'un without its apostrophe.
    static const WordSet words{"en",  "on",  "un",   "bien", "son",     "mon",   "ton",
                               "aucun", "rien", "bon", "certain", "plein", "lun"};
    return words;
}
const WordSet& liaisonTWords() {
    static const WordSet words{"tout",  "sont",   "ont",   "fait",  "peut",    "doit",   "vont",  "font",
                               "dont",  "quand",  "grand", "petit", "avant",   "pendant", "devant", "était",
                               "est",   "soit",   "furent", "sept", "huit",    "vingt",  "fort",  "trop"};
    return words;
}

// `text` without its last user-perceived character.
std::string droppingLastCharacter(std::string_view text) {
    // Cuts at the start of the last cluster, so a base letter goes together with its combining
    // marks. For sis the boundaries are 0, 1, 2 and 3, and the text is cut at 2, leaving si. Empty
    // text comes back empty.
    const auto boundaries = unicode::clusterBoundaries(text);
    if (boundaries.size() < 2) return std::string(text);
    return std::string(text.substr(0, boundaries[boundaries.size() - 2]));
}

std::string replacedFirst(const std::optional<Regex>& regex, const std::string& text, std::string_view templ) {
    if (!regex) return text;
    return regex->replaceFirst(text, templ).value_or(text);
}

// Accented letters such as é do not count as vowels here unless passed in extra, nor does a
// character made of several scalars.
bool isVowelLetter(std::string_view character, std::u32string_view extra = {}) {
    const auto scalars = unicode::codePoints(character);
    return scalars.size() == 1 && (inSet(scalars[0], U"aeiouy") || inSet(scalars[0], extra));
}

// The written e after a first consonant that the pronunciation dropped (petit read pti) comes
// back as ə, unless the consonants around it make a cluster French keeps together.
void restoreDroppedSchwa(std::u32string& scalars, std::string_view word) {
    const auto letters = unicode::characters(word);
    if (scalars.size() < 2 || letters.size() < 3) return;
    // petit passes: p and t are not vowel letters and e stands between them. An s, x or z after
    // the e also rules the word out, as a vowel would.
    if (letters[1] != "e" || isVowelLetter(letters[0]) || isVowelLetter(letters[2], U"sxz")) return;
    // A doubled consonant after the e, as in belle, means an open e and not a schwa. The size test
    // keeps letters[3] from being read in a three-letter word.
    if (letters.size() != 3 && letters[2] == letters[3]) return;
    if (!isConsonantPhoneme(scalars[0]) || !isConsonantPhoneme(scalars[1]) || isLiquidOrGlide(scalars[1])) return;
    // With pti the first two sounds are p and t, so ə goes in at index 1 and gives pəti.
    scalars.insert(scalars.begin() + 1, U'ə');
}

// e before a written double consonant is open: belle is bɛl, terre tɛʁ.
std::string openEBeforeDoubledConsonant(std::string phonemes, std::string_view word) {
    for (const auto& capture : groupOneCaptures(patterns().eBeforeDoubledConsonant, word)) {
        // The phonemes write the r sound as ʁ, so a captured rr has to be searched as that. It
        // takes two bytes in UTF-8, which is why the replaced length comes from consonant.size().
        const std::string consonant = capture == "rr" ? "ʁ" : capture.substr(0, 1);
        const auto at = phonemes.find("e" + consonant);
        if (at != std::string::npos) phonemes.replace(at, 1 + consonant.size(), "ɛ" + consonant);
    }
    return phonemes;
}

// œ before the stress is closed (heureux øʁø), and so is a stressed œ before v p t b when the
// spelling has no œ; ɔ in an open syllable before the stress is closed unless the spelling
// doubles the consonant after the o (sommet keeps sɔmɛ).
void closeMidVowels(std::u32string& scalars, std::string_view word) {
    const auto stress = stressVowelIndex(scalars);
    // Signed, so that -1 can stand for no stress vowel; then no position counts as before the
    // stress.
    const std::ptrdiff_t k = stress ? static_cast<std::ptrdiff_t>(*stress) : -1;
    // A pattern that did not compile finds nothing, so the o may close.
    const bool mayCloseO = !naturallanguage::search(patterns().oBeforeDoubledConsonant, word);
    bool spellingHasOE = false;
    for (const auto& character : unicode::characters(word)) spellingHasOE = spellingHasOE || character == "œ";
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const bool nasal = i + 1 < scalars.size() && scalars[i + 1] == combiningTilde;
        const bool beforeStress = static_cast<std::ptrdiff_t>(i) < k;
        if (scalars[i] == U'œ' && !nasal) {
            // The spelling test applies to the consonant case alone: an œ before the stress closes
            // even when the word is written with œ.
            if (beforeStress || (i + 1 < scalars.size() && inSet(scalars[i + 1], U"vptb") && !spellingHasOE))
                scalars[i] = U'ø';
        } else if (scalars[i] == U'ɔ' && !nasal && beforeStress && mayCloseO) {
            // Two consonants after the ɔ close its syllable unless the second is ʁ, l or j, which
            // can begin the next syllable with the first. ɔbstakl keeps its ɔ because of b and s,
            // while ɔpital becomes opital because a vowel follows the p.
            const bool closedSyllable = i + 2 < scalars.size() && isConsonantPhoneme(scalars[i + 1]) &&
                                        isConsonantPhoneme(scalars[i + 2]) && !isLiquidOrGlide(scalars[i + 2]);
            if (!closedSyllable) scalars[i] = U'o';
        }
    }
}

// The schwa between a vowel and a lone consonant on either side drops (acheter aʃte).
void dropUnstableSchwas(std::u32string& scalars) {
    // The pattern spans five scalars: vowel, consonant, ə, consonant, vowel. The loop condition
    // reads the size again after an erase, so the look ahead stays in range.
    if (scalars.size() < 5) return;
    for (std::size_t i = 2; i + 2 < scalars.size(); ++i) {
        // An erased schwa leaves two consonants side by side, which protects the next one: aʃətəma
        // becomes aʃtəma and keeps its second ə. A schwa after a nasal vowel and a consonant stays
        // too, since the scalar two places back is the tilde.
        if (scalars[i] == U'ə' && isConsonantPhoneme(scalars[i - 1]) && isVowelPhoneme(scalars[i - 2]) &&
            isConsonantPhoneme(scalars[i + 1]) && isVowelPhoneme(scalars[i + 2]))
            scalars.erase(scalars.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// A stressed o or y spelled ô or û in the last syllable is long (côte koːt).
std::string lengthenCircumflexVowel(std::string phonemes, std::string_view word) {
    if (!naturallanguage::search(patterns().longCircumflexVowel, word)) return phonemes;
    auto scalars = unicode::codePoints(phonemes);
    const auto k = stressVowelIndex(scalars);
    if (!k || (scalars[*k] != U'o' && scalars[*k] != U'y')) return phonemes;
    // Goes right after the vowel: in kot the stressed o is at index 1, so the mark enters at index
    // 2 and gives koːt.
    scalars.insert(scalars.begin() + static_cast<std::ptrdiff_t>(*k) + 1, U'ː');
    return unicode::utf8(scalars);
}

std::string liaisonAfterSibilant(const std::string& word, const std::string& phonemes, char32_t lastSound) {
    // The consonant is already heard, so bys stays as it is. six and dix change theirs instead:
    // sis loses its s and gains z, giving siz.
    if (lastSound == U'z' || lastSound == U's') {
        if (liaisonZReplaceWords().contains(word)) return droppingLastCharacter(phonemes) + "z";
        if (word.ends_with("es")) return phonemes + "z";
        return phonemes;
    }
    // Must come before the ending test: plus, nous, trois and others in the set end in us or is
    // and would otherwise get no z.
    if (liaisonZWords().contains(word)) return phonemes + "z";
    if (naturallanguage::search(patterns().silentPluralEnding, word)) return phonemes;
    return phonemes + "z";
}

std::string liaisonAfterDental(const std::string& word, const std::string& phonemes, char32_t lastSound) {
    // Tested before the d and t check below, so a verb form whose stem ends in a heard d still
    // gains its t: vendent, vɑ̃d, gives vɑ̃dt. vient is not caught, as its last scalar is the
    // tilde.
    if (word.ends_with("ent") && isConsonantPhoneme(lastSound)) return phonemes + "t";
    if (lastSound == U'd' || lastSound == U't') return phonemes;
    if (liaisonTWords().contains(word)) return phonemes + "t";
    if (naturallanguage::search(patterns().soundedTEnding, word)) return phonemes + "t";
    return phonemes;
}

}  // namespace

bool isVowelPhoneme(char32_t scalar) { return inSet(scalar, vowelPhonemes); }
bool isConsonantPhoneme(char32_t scalar) { return inSet(scalar, consonantPhonemes); }
bool isLiquidOrGlide(char32_t scalar) { return inSet(scalar, liquidGlidePhonemes); }

std::optional<std::size_t> stressVowelIndex(std::u32string_view scalars) {
    std::optional<std::size_t> last;
    for (std::size_t i = scalars.size(); i-- > 0;)
        if (isVowelPhoneme(scalars[i])) {
            last = i;
            break;
        }
    // What counts is that the last vowel is ə, whether or not consonants follow it. tablə yields
    // the a at index 1; lə has no earlier vowel and yields the ə itself.
    if (!last || scalars[*last] != U'ə') return last;
    for (std::size_t i = *last; i-- > 0;)
        if (isVowelPhoneme(scalars[i])) return i;
    return last;
}

// Marks already present are kept and one more is added, so stressed phonemes need stripStress
// first if they are to carry a single mark.
std::string applyStress(std::string_view phonemes, StressMode mode) {
    if (mode == StressMode::none) return std::string(phonemes);
    auto scalars = unicode::codePoints(phonemes);
    const auto position = stressVowelIndex(scalars);
    if (!position) return std::string(phonemes);
    scalars.insert(scalars.begin() + static_cast<std::ptrdiff_t>(*position),
                   mode == StressMode::primary ? primaryStressMark : secondaryStressMark);
    return unicode::utf8(scalars);
}

std::string stripStress(std::string_view phonemes) {
    std::u32string kept;
    for (const char32_t c : unicode::codePoints(phonemes))
        if (!isStressMark(c)) kept += c;
    return unicode::utf8(kept);
}

std::optional<char32_t> firstSoundingScalar(std::string_view phonemes) {
    for (const char32_t c : unicode::codePoints(phonemes))
        if (!isStressMark(c)) return c;
    return std::nullopt;
}

// A combining tilde counts as a sound here, so for bɔ̃ this is the position of the tilde.
// applyLiaison recognizes a final nasal vowel that way.
std::optional<std::size_t> lastSoundingIndex(std::u32string_view scalars) {
    for (std::size_t i = scalars.size(); i-- > 0;)
        if (!isStressMark(scalars[i])) return i;
    return std::nullopt;
}

bool isSpelledAcronym(std::string_view word) {
    // The second test turns away text without any cased letter, such as a hyphen, which equals its
    // own upper-case form.
    if (unicode::uppercased(word) != word || unicode::lowercased(word) == word) return false;
    const auto characters = unicode::characters(word);
    if (characters.size() == 1)
        return letterNames().contains(unicode::lowercased(characters[0])) && word != "A" && word != "Y";
    if (characters.size() > 5) return false;
    const auto vowels = unicode::characters(acronymVowels);
    for (const auto& character : characters)
        for (const auto& vowel : vowels)
            if (character == vowel) return false;
    return true;
}

std::string spellLetters(std::string_view word) {
    // Names are collected first so that the primary stress falls on the last character that has a
    // name, even when others without one follow it.
    std::vector<std::string_view> names;
    for (const auto& character : unicode::characters(word))
        if (const auto name = letterNames().find(character); name != letterNames().end()) names.push_back(name->second);
    std::string spelled;
    for (std::size_t i = 0; i < names.size(); ++i)
        spelled += applyStress(names[i], i + 1 == names.size() ? StressMode::primary : StressMode::secondary);
    return spelled;
}

std::string adjustPhonemes(std::string_view phonemes, std::string_view word) {
    std::u32string cleaned;
    for (const char32_t c : unicode::codePoints(phonemes)) {
        // These two marks are not sounds; left in, they would separate neighbours that the rules
        // below compare.
        if (c == U'ʼ' || c == U'‿') continue;
        cleaned += c == U'g' ? U'ɡ' : c == U'ɥ' ? U'y' : c;
    }
    std::string p = unicode::utf8(cleaned);
    if (naturallanguage::search(patterns().writtenBBeforeVoiceless, word))
        p = replacedFirst(patterns().pBeforeVoiceless, p, "b");  // absent is absɑ̃, not apsɑ̃

    auto scalars = unicode::codePoints(p);
    // The restored ə sits at index 1, and dropUnstableSchwas starts at index 2, so it is not
    // removed again. An empty word gives no spelling cues, but the steps that look at sounds alone
    // still run.
    restoreDroppedSchwa(scalars, word);
    p = openEBeforeDoubledConsonant(unicode::utf8(scalars), word);

    scalars = unicode::codePoints(p);
    // Runs while the unstable schwas are still there: ɔʃəte has an open first syllable and becomes
    // oʃte. With the schwa dropped first, ʃ and t would close the syllable and keep the ɔ.
    closeMidVowels(scalars, word);
    dropUnstableSchwas(scalars);
    p = unicode::utf8(scalars);

    // A ɲ inside the word is always split, so oignon gives onjɔ̃. At the end it is split after a,
    // e or ɛ: montagne ends in anj, while ligne keeps liɲ.
    p = naturallanguage::replaceAll(patterns().innerPalatalNasal, p, "nj");
    p = replacedFirst(patterns().finalPalatalNasalAfterOpenVowel, p, "nj");
    p = naturallanguage::replaceAll(patterns().glideAfterCluster, p, "i");
    // Comes last because ː is neither vowel nor consonant and would upset the neighbour tests
    // above.
    return lengthenCircumflexVowel(std::move(p), word);
}

std::string applyLiaison(std::string_view word, std::string_view phonemes) {
    const std::string written = unicode::replacingOccurrences(word, "'", "");
    const auto characters = unicode::characters(written);
    if (characters.empty()) return std::string(phonemes);
    const auto scalars = unicode::codePoints(phonemes);
    // Stress marks are passed over, so a word gets the same liaison with or without its stress.
    const auto lastIndex = lastSoundingIndex(scalars);
    if (!lastIndex) return std::string(phonemes);
    const char32_t lastSound = scalars[*lastIndex];
    const std::string p(phonemes);
    const std::string& letter = characters.back();
    if (letter == "s" || letter == "x" || letter == "z") return liaisonAfterSibilant(written, p, lastSound);
    // bon, bɔ̃, ends in the tilde and gains n. pain is nasal as well but not listed, so it stays
    // unchanged.
    if (letter == "n") return liaisonNWords().contains(written) && lastSound == combiningTilde ? p + "n" : p;
    if (letter == "t" || letter == "d") return liaisonAfterDental(written, p, lastSound);
    // The f turns into v and is not kept beside it: nœf gives nœv.
    if (letter == "f") return written == "neuf" && lastSound == U'f' ? droppingLastCharacter(p) + "v" : p;
    if (letter == "p") return (written == "trop" || written == "beaucoup") && lastSound != U'p' ? p + "p" : p;
    return p;
}

std::vector<std::string> groupOneCaptures(std::string_view text, std::string_view pattern) {
    // The pattern is compiled again on every call, unlike the shared ones above.
    return groupOneCaptures(Regex::compile(pattern), text);
}

}  // namespace velomir::FrenchPhonology

/*
 * Tells from two word lists whether a final 儿 colours the syllable before it, and folds the
 * syllables so marked. The two steps share no state: isErhuaWord only returns a verdict on
 * characters, and mergeSuffixes looks at syllables and their isErhuaSuffix mark. A caller
 * therefore has to set the mark between the two calls.
 */
#include "Velomir/TTS/Mandarin/MandarinErhua.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir::MandarinErhua {

const std::unordered_set<std::string>& mustErhua() {
    static const std::unordered_set<std::string> words = {"小院儿", "胡同儿",   "范儿",   "老汉儿",
                                                          "撒欢儿", "寻老礼儿", "妥妥儿", "媳妇儿"};
    return words;
}

const std::unordered_set<std::string>& notErhua() {
    static const std::unordered_set<std::string> words = {
        "虐儿",   "为儿",   "护儿",   "瞒儿",   "救儿",   "替儿",   "有儿",   "一儿",   "我儿",   "俺儿",   "妻儿",
        "拐儿",   "聋儿",   "乞儿",   "患儿",   "幼儿",   "孤儿",   "婴儿",   "婴幼儿", "连体儿", "脑瘫儿", "流浪儿",
        "体弱儿", "混血儿", "蜜雪儿", "舫儿",   "祖儿",   "美儿",   "应采儿", "可儿",   "侄儿",   "孙儿",   "侄孙儿",
        "女儿",   "男儿",   "红孩儿", "花儿",   "虫儿",   "马儿",   "鸟儿",   "猪儿",   "猫儿",   "狗儿",   "少儿",
    };
    return words;
}

bool isErhuaWord(const std::vector<std::string>& word, const std::vector<std::string>& previous) {
    if (word.empty() || (word.back() != "儿" && word.back() != "兒")) return false;
    std::vector<std::string> judged;
    if (word.size() == 1) {
        if (previous.empty()) return false;
        judged.assign(previous.size() <= 2 ? previous.begin() : previous.end() - 2, previous.end());
    }
    // After the previous characters 看, 老, 汉 a lone 儿 is judged as 老汉儿.
    judged.insert(judged.end(), word.begin(), word.end());
    for (auto& character : judged)
        if (character == "兒") character = "儿";
    const auto tail = [&](std::size_t count) {
        return unicode::joined({judged.end() - std::ptrdiff_t(std::min(count, judged.size())), judged.end()}, "");
    };
    const std::string whole = tail(judged.size());
    // This list wins over the other one, and it is compared with the whole text only. Below, the
    // endings count too: 小女儿 is refused because its last two characters are 女儿.
    if (mustErhua().contains(whole)) return true;
    return !(notErhua().contains(whole) || notErhua().contains(tail(2)) || notErhua().contains(tail(3)));
}

void mergeSuffixes(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    if (syllables.size() < 2) return;
    for (std::size_t i = syllables.size() - 1; i >= 1;) {
        auto& before = syllables[i - 1];
        if (syllables[i].base == "er" && syllables[i].isErhuaSuffix && !before.base.empty() && before.base != "er") {
            before.erhua = true;
            syllables.erase(syllables.begin() + std::ptrdiff_t(i));
            if (i < 2) break;
            // The syllable that took the suffix is not an "er", so it cannot be a suffix itself
            // and is skipped. The break above keeps the unsigned index from wrapping when i is 1.
            i -= 2;
        } else {
            --i;
        }
    }
}

}  // namespace velomir::MandarinErhua

/*
 * Maps each language variant to its default voice, its voice list and where its voice packs lie.
 * Each list is a function-local static, built on first use and returned by const reference, so
 * callers may keep the reference and no initialization order between source files matters. The
 * switches have no default label, which lets a compiler warn when a new variant is not handled;
 * french leaves the switch and shares the final return with any value outside the enum.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"

#include <cstdio>

namespace velomir {

namespace {

// Pads to three digits, so 1 after "zf_" gives "zf_001", the spelling defaultMandarinVoice uses,
// and 100 stays "100". The buffer has room for seven characters and the terminator.
std::vector<std::string> numbered(const char* prefix, std::initializer_list<int> numbers) {
    std::vector<std::string> names;
    for (const int number : numbers) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", number);
        names.push_back(prefix + std::string(digits));
    }
    return names;
}

}  // namespace

std::string defaultVoice(KokoroAneVariant variant) {
    namespace C = KokoroAneConstants;
    switch (variant) {
    case KokoroAneVariant::english: return std::string(C::defaultEnglishVoice);
    case KokoroAneVariant::mandarin: return std::string(C::defaultMandarinVoice);
    case KokoroAneVariant::japanese: return std::string(C::defaultJapaneseVoice);
    case KokoroAneVariant::spanish: return std::string(C::defaultSpanishVoice);
    case KokoroAneVariant::french: break;
    }
    return std::string(C::defaultFrenchVoice);
}

namespace KokoroAneConstants {

// Also contains every voice of the Japanese, Spanish and French lists, so a voice name alone does
// not tell which variant it is used with. A voice added to one of those lists is not added here by
// itself.
const std::vector<std::string>& englishVoices() {
    static const std::vector<std::string> voices{
        "af_alloy",   "af_aoede",    "af_bella",    "af_heart",      "af_jessica", "af_kore",     "af_nicole",
        "af_nova",    "af_river",    "af_sarah",    "af_sky",        "am_adam",    "am_echo",     "am_eric",
        "am_fenrir",  "am_liam",     "am_michael",  "am_onyx",       "am_puck",    "am_santa",    "bf_alice",
        "bf_emma",    "bf_isabella", "bf_lily",     "bm_daniel",     "bm_fable",   "bm_george",   "bm_lewis",
        "ef_dora",    "em_alex",     "em_santa",    "ff_siwis",      "hf_alpha",   "hf_beta",     "hm_omega",
        "hm_psi",     "if_sara",     "im_nicola",   "jf_alpha",      "jf_gongitsune", "jf_nezumi", "jf_tebukuro",
        "jm_kumo",    "pf_dora",     "pm_alex",     "pm_santa",      "zf_xiaobei", "zf_xiaoni",   "zf_xiaoxiao",
        "zf_xiaoyi",  "zm_yunjian",  "zm_yunxi",    "zm_yunxia",     "zm_yunyang"};
    return voices;
}

const std::vector<std::string>& mandarinVoices() {
    // The lambda runs once, on the first call, because the list is assembled from pieces and
    // cannot be one initializer.
    static const std::vector<std::string> voices = [] {
        std::vector<std::string> names{"af_maple", "af_sol", "bf_vale"};
        // "zf_" and "zm_" share a single numbering: together the two lists use each number from 1
        // to 100 exactly once, so a number moved to one must leave the other.
        for (auto& name : numbered("zf_", {1,  2,  3,  4,  5,  6,  7,  8,  17, 18, 19, 21, 22, 23, 24, 26, 27, 28, 32,
                                           36, 38, 39, 40, 42, 43, 44, 46, 47, 48, 49, 51, 59, 60, 67, 70, 71, 72, 73,
                                           74, 75, 76, 77, 78, 79, 83, 84, 85, 86, 87, 88, 90, 92, 93, 94, 99}))
            names.push_back(std::move(name));
        for (auto& name : numbered("zm_", {9,  10, 11, 12, 13, 14, 15, 16, 20, 25, 29, 30, 31, 33, 34, 35, 37, 41, 45,
                                           50, 52, 53, 54, 55, 56, 57, 58, 61, 62, 63, 64, 65, 66, 68, 69, 80, 81, 82,
                                           89, 91, 95, 96, 97, 98, 100}))
            names.push_back(std::move(name));
        return names;
    }();
    return voices;
}

const std::vector<std::string>& japaneseVoices() {
    static const std::vector<std::string> voices{"jf_alpha", "jf_gongitsune", "jf_nezumi", "jf_tebukuro", "jm_kumo"};
    return voices;
}

const std::vector<std::string>& spanishVoices() {
    static const std::vector<std::string> voices{"ef_dora", "em_alex", "em_santa"};
    return voices;
}

const std::vector<std::string>& frenchVoices() {
    static const std::vector<std::string> voices{"ff_siwis"};
    return voices;
}

// The first entry is not necessarily the default voice: the English list begins with "af_alloy"
// and the Mandarin one with "af_maple", while defaultVoice gives "af_heart" and "zf_001".
const std::vector<std::string>& availableVoices(KokoroAneVariant variant) {
    switch (variant) {
    case KokoroAneVariant::english: return englishVoices();
    case KokoroAneVariant::mandarin: return mandarinVoices();
    case KokoroAneVariant::japanese: return japaneseVoices();
    case KokoroAneVariant::spanish: return spanishVoices();
    case KokoroAneVariant::french: break;
    }
    return frenchVoices();
}

// The answer depends on the variant, not the voice: "jf_alpha" is listed for both English and
// Japanese, but only the Japanese variant looks in the subfolder.
bool usesVoicesSubfolder(KokoroAneVariant variant) {
    return variant == KokoroAneVariant::mandarin || variant == KokoroAneVariant::japanese;
}

}  // namespace KokoroAneConstants
}  // namespace velomir

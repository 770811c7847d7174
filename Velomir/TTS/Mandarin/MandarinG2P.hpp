#pragma once
// The Mandarin front end of Kokoro synthesis: Chinese text to the phoneme string its Mandarin
// voices read. In order: numbers become Chinese words; full-width punctuation and white space
// are normalized; the text is segmented (the user's lexicon first, then the longest dictionary
// phrase, then the jieba HMM over the remaining runs, then single characters); polyphones are
// decided by the g2pW model, or keep the dictionary's first reading; readings become syllables
// with erhua merged and tone sandhi applied per run; each syllable is encoded in bopomofo codes.
// Punctuation, ASCII text and characters without a reading are copied. A plain copyable value;
// copies share the dictionaries and the g2pW model.
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velomir {

class MandarinG2pwModel;

class MandarinG2P {
public:
    // One piece of the segmented text.
    struct Segment {
        struct Pinyin {
            std::vector<std::string> readings;  // tone-marked, one per character of `word`
            std::string word;
        };
        struct Syllables {
            std::vector<MandarinPinyinNormalizer::Syllable> syllables;  // from the user's lexicon
        };
        struct Punctuation {
            std::string character;
        };
        struct Literal {
            std::string text;
        };
        struct BopomofoOverride {
            std::string code;  // a g2pW label with its tone digit
        };
        std::variant<Pinyin, Syllables, Punctuation, Literal, BopomofoOverride> value;
    };

    struct PolyphoneTarget {
        std::size_t segmentIdx = 0;
        std::size_t charPos = 0;
    };

    // Any scalar in the CJK ideograph blocks and extensions, or 〇.
    static bool containsHan(std::string_view text);

    MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                std::shared_ptr<const MandarinG2pwModel> g2pw, MandarinCustomLexicon customLexicon = MandarinCustomLexicon::empty());
    // Without the HMM and the g2pW model.
    explicit MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon = MandarinCustomLexicon::empty());

    const MandarinCustomLexicon& customLexicon() const noexcept { return customLexicon_; }
    void setCustomLexicon(MandarinCustomLexicon lexicon) { customLexicon_ = std::move(lexicon); }

    // Blocks while the g2pW model runs. Throws KokoroAneError::inputProcessingFailed for blank
    // text ("(empty input)") or text that renders nothing. A failing g2pW model logs one
    // warning and leaves every polyphone at its first reading.
    std::string phonemize(std::string_view text) const;

private:
    struct Segmentation;
    Segmentation segment(const std::vector<std::string>& characters) const;

    MandarinPinyinDict dict_;
    std::optional<MandarinJiebaHmm> jiebaHmm_;
    std::shared_ptr<const MandarinG2pwModel> g2pw_;
    MandarinCustomLexicon customLexicon_;
};

}  // namespace velomir

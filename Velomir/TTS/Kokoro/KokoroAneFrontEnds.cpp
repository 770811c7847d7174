#include "Velomir/TTS/Kokoro/KokoroAneFrontEnds.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/TTS/French/FrenchG2P.hpp"
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneFrontEndAssets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"

namespace velomir {

namespace fs = std::filesystem;

KokoroAneFrontEnds::KokoroAneFrontEnds(KokoroAneVariant variant, std::optional<fs::path> directory,
                                       RepoDirectory repoDirectory, const foundation::Clock& clock)
    : variant_(variant), directory_(std::move(directory)), repoDirectory_(std::move(repoDirectory)), clock_(clock) {}

KokoroAneFrontEnds::~KokoroAneFrontEnds() = default;

std::shared_ptr<JapaneseG2P> KokoroAneFrontEnds::loadJapaneseG2P() {
    {
        std::lock_guard lock(mutex_);
        if (japaneseG2P_) return japaneseG2P_;
    }
    if (variant_ != KokoroAneVariant::japanese)
        throw KokoroAneError::inputProcessingFailed("Japanese G2P requested on a non-japanese store");
    auto repo = repoDirectory_();
    if (!repo) repo = KokoroAneResourceDownloader::repoDirectory(KokoroAneVariant::japanese, directory_);
    std::shared_ptr<JapaneseG2P> g2p = JapaneseG2P::load(KokoroAneResourceDownloader::ensureJapaneseAssets(*repo));
    logger_.info("Loaded Japanese G2P (MeCab + Cutlet)");
    std::lock_guard lock(mutex_);
    japaneseG2P_ = g2p;
    return g2p;
}

std::shared_ptr<FrenchG2P> KokoroAneFrontEnds::loadFrenchG2P() {
    {
        std::lock_guard lock(mutex_);
        if (frenchG2P_) return frenchG2P_;
    }
    if (variant_ != KokoroAneVariant::french)
        throw KokoroAneError::inputProcessingFailed("French G2P requested on a non-french store");
    // Always the default models folder, whatever folder the store reads its models from.
    const auto file = KokoroAneResourceDownloader::ensureLexiconCache("fr_lexicon_cache.json", std::nullopt);
    auto lexicon = KokoroAneLexicon::load(file);
    const auto entries = lexicon.lower().size();
    auto g2p = std::make_shared<FrenchG2P>(std::move(lexicon), &KokoroAneFrontEnds::frenchFallback);
    logger_.info("Loaded French G2P (" + std::to_string(entries) + " lexicon entries)");
    std::lock_guard lock(mutex_);
    frenchG2P_ = g2p;
    return g2p;
}

std::optional<std::string> KokoroAneFrontEnds::frenchFallback(const std::string& word) {
    KokoroAneResourceDownloader::ensureMultilingualG2P(std::nullopt);
    const auto pieces = MultilingualG2PModel::shared().phonemize(word, MultilingualG2PLanguage::french);
    if (!pieces) return std::nullopt;
    std::string joined;
    for (const auto& piece : *pieces) joined += piece;
    return joined;
}

std::shared_ptr<const KokoroAneLexicon> KokoroAneFrontEnds::loadSpanishLexicon() {
    {
        std::lock_guard lock(mutex_);
        if (spanishLexicon_) return spanishLexicon_;
        if (spanishRetryAfter_ && clock_.now() < *spanishRetryAfter_)
            return std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::empty());
    }
    std::shared_ptr<const KokoroAneLexicon> lexicon;
    try {
        lexicon = std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::load(
            KokoroAneResourceDownloader::ensureLexiconCache("es_lexicon_cache.json", std::nullopt)));
    } catch (const foundation::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Spanish lexicon unavailable (") + error.what() + "); using spelling rules only");
        std::lock_guard lock(mutex_);
        spanishRetryAfter_ = clock_.now() + spanishRetryPause;
        return std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::empty());
    }
    logger_.info("Loaded Spanish lexicon (" + std::to_string(lexicon->lower().size()) + " exceptions)");
    std::lock_guard lock(mutex_);
    spanishLexicon_ = lexicon;
    return lexicon;
}

void KokoroAneFrontEnds::unload() {
    std::lock_guard lock(mutex_);
    japaneseG2P_.reset();
    frenchG2P_.reset();
    spanishLexicon_.reset();
    spanishRetryAfter_.reset();
}

}  // namespace velomir

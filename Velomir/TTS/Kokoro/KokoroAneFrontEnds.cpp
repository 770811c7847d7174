/*
 * Builds the language front ends on demand and hands out the cached result afterwards. Each public
 * load looks in its cache under mutex_, releases the lock for the downloads and parsing, then
 * locks again to store what it built. The Mandarin, Japanese and French loads also refuse a store
 * of another variant, but only once the cache has missed. Files come from
 * KokoroAneResourceDownloader, whose folders and paths are passed straight to the language's own
 * loader. The cached objects, the custom lexicon and the Spanish retry time are the state mutex_
 * guards; the remaining members are fixed at construction.
 */
#include "Velomir/TTS/Kokoro/KokoroAneFrontEnds.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/French/FrenchG2P.hpp"
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneFrontEndAssets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"

namespace velomir {

namespace fs = std::filesystem;

// The clock is kept by reference, so one passed in must outlive this object.
KokoroAneFrontEnds::KokoroAneFrontEnds(KokoroAneVariant variant, std::optional<fs::path> directory,
                                       RepoDirectory repoDirectory, const foundation::Clock& clock)
    : variant_(variant), directory_(std::move(directory)), repoDirectory_(std::move(repoDirectory)), clock_(clock) {}

KokoroAneFrontEnds::~KokoroAneFrontEnds() = default;

namespace {

// The g2pW model reads sentences of at most this many tokens.
constexpr int kG2pwMaximumLength = 512;

// Reads a file whole and copies it into a std::string, the form handed to the dictionary and table
// parsers; maximumBytes is passed to the reader as its limit.
std::string fileBytes(const fs::path& file, std::uintmax_t maximumBytes) {
    const auto bytes = foundation::readFileBytes(file, maximumBytes);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

MandarinG2P KokoroAneFrontEnds::loadMandarinG2P() {
    {
        // The inner block releases the lock before the slow work. std::mutex is not recursive, so
        // still holding it would break the second lock further down.
        std::lock_guard lock(mutex_);
        if (mandarinG2P_) return *mandarinG2P_;
    }
    if (variant_ != KokoroAneVariant::mandarin)
        throw KokoroAneError::inputProcessingFailed("Mandarin G2P requested on a non-mandarin store");
    // Asked for at each build instead of being stored, because the folder is known only once the
    // store's models are loaded.
    const auto repo = repoDirectory_();
    if (!repo) throw KokoroAneError::modelNotLoaded("Mandarin G2P (repo not initialized)");
    const fs::path pinyin = KokoroAneResourceDownloader::ensureMandarinPinyin(*repo);
    constexpr auto dictionaryBytes = MandarinPinyinDict::maximumFileBytes;
    auto singles = MandarinPinyinDict::loadSingles(fileBytes(pinyin / "pinyin_single.bin", dictionaryBytes));
    auto phrases = MandarinPinyinDict::loadPhrases(fileBytes(pinyin / "pinyin_phrases.bin", dictionaryBytes));
    MandarinPinyinDict dict(std::move(phrases), std::move(singles));

    std::optional<MandarinJiebaHmm> hmm;
    // Without a folder hmm stays empty, and the G2P is built without the tables.
    if (const auto tables = KokoroAneResourceDownloader::ensureJiebaHmm(*repo)) {
        try {
            constexpr auto tableBytes = MandarinJiebaHmmTables::maximumFileBytes;
            auto parsed = MandarinJiebaHmmTables::parse(fileBytes(*tables / "jieba_hmm_start.bin", tableBytes),
                                                        fileBytes(*tables / "jieba_hmm_trans.bin", tableBytes),
                                                        fileBytes(*tables / "jieba_hmm_emit.bin", tableBytes));
            // The size is logged before parsed is moved into hmm on the next line.
            logger_.info("Loaded jieba HMM tables (emit chars=" + std::to_string(parsed.emit().size()) + ")");
            hmm.emplace(std::move(parsed));
        } catch (const foundation::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            logger_.warning(std::string("Jieba HMM tables failed to parse (") + error.what() +
                            "); HMM segmentation disabled.");
        }
    }
    auto g2pw = loadG2pwModel(*repo);

    // This lock spans both the reading of mandarinCustomLexicon_ and the storing of the new G2P. A
    // concurrent setMandarinCustomLexicon therefore runs either before, and its lexicon is read
    // here, or after, and it updates the cached G2P. Splitting the lock could lose a lexicon set
    // in between.
    std::lock_guard lock(mutex_);
    // Noted before the moves below: a moved-from shared_ptr is null, while a moved-from optional
    // still reports a value, so neither could be trusted for the log line.
    const bool hasHmm = hmm.has_value(), hasG2pw = g2pw != nullptr;
    MandarinG2P g2p(dict, std::move(hmm), std::move(g2pw), mandarinCustomLexicon_);
    logger_.info("Loaded Mandarin G2P (phrases=" + std::to_string(dict.phrases().size()) +
                 ", singles=" + std::to_string(dict.singles().size()) + ", jieba=" + (hasHmm ? "true" : "false") +
                 ", g2pw=" + (hasG2pw ? "on" : "off") + ")");
    // The G2P is cached even when the jieba tables or g2pW are absent, so those parts are not
    // tried again until unload() clears it.
    mandarinG2P_ = g2p;
    return g2p;
}

// Turns each ordinary failure into a null pointer, which loadMandarinG2P passes on as "no
// polyphone model". The tokenizer and catalog are read before the model, so a bad text file ends
// the attempt before Core ML loads anything.
std::shared_ptr<const MandarinG2pwModel> KokoroAneFrontEnds::loadG2pwModel(const fs::path& repoDirectory) {
    const auto folder = KokoroAneResourceDownloader::ensureG2pw(repoDirectory);
    if (!folder) return nullptr;
    try {
        auto tokenizer = MandarinBertTokenizer::load(*folder / "vocab.txt");
        auto catalog = MandarinPolyphoneCatalog::parse(
            foundation::readFileText(*folder / "POLYPHONIC_CHARS.txt", MandarinPolyphoneCatalog::maximumFileBytes));
        coreml::MLModelConfiguration configuration;
        // Keeps the model off the GPU; Core ML may use the CPU and the Neural Engine.
        configuration.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
        std::shared_ptr<const coreml::MLModel> model = coreml::MLModel::load(*folder / "g2pw.mlmodelc", configuration);
        return std::make_shared<const MandarinG2pwModel>(std::move(model), std::move(tokenizer), std::move(catalog),
                                                         kG2pwMaximumLength);
    } catch (const foundation::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger_.info(std::string("g2pW load failed (") + error.what() + ") — Mandarin G2P will run dict-only");
        return nullptr;
    }
}

void KokoroAneFrontEnds::setMandarinCustomLexicon(MandarinCustomLexicon lexicon) {
    std::lock_guard lock(mutex_);
    // An already built G2P gets a copy first, because the next line moves the lexicon into the
    // member that later builds read.
    if (mandarinG2P_) mandarinG2P_->setCustomLexicon(lexicon);
    mandarinCustomLexicon_ = std::move(lexicon);
}

std::shared_ptr<JapaneseG2P> KokoroAneFrontEnds::loadJapaneseG2P() {
    {
        std::lock_guard lock(mutex_);
        if (japaneseG2P_) return japaneseG2P_;
    }
    if (variant_ != KokoroAneVariant::japanese)
        throw KokoroAneError::inputProcessingFailed("Japanese G2P requested on a non-japanese store");
    auto repo = repoDirectory_();
    // When the store has no folder yet, its location is worked out from the variant and the
    // configured directory, so Japanese does not wait for the models.
    if (!repo) repo = KokoroAneResourceDownloader::repoDirectory(KokoroAneVariant::japanese, directory_);
    std::shared_ptr<JapaneseG2P> g2p = JapaneseG2P::load(KokoroAneResourceDownloader::ensureJapaneseAssets(*repo));
    logger_.info("Loaded Japanese G2P (MeCab + Cutlet)");
    std::lock_guard lock(mutex_);
    // If two threads built at once, the later store replaces the earlier one. Each caller still
    // returns its own g2p, kept alive by its shared_ptr.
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
    // Counted now because the lexicon is moved into the G2P on the next line.
    const auto entries = lexicon.lower().size();
    // frenchFallback is static, so the G2P holds no pointer to this object and can outlive it in a
    // caller's hands.
    auto g2p = std::make_shared<FrenchG2P>(std::move(lexicon), &KokoroAneFrontEnds::frenchFallback);
    logger_.info("Loaded French G2P (" + std::to_string(entries) + " lexicon entries)");
    std::lock_guard lock(mutex_);
    frenchG2P_ = g2p;
    return g2p;
}

std::optional<std::string> KokoroAneFrontEnds::frenchFallback(const std::string& word) {
    // Runs for each word passed to the fallback, before the shared model is asked, so the bundles
    // are fetched when a word first needs them and not when the G2P is built.
    KokoroAneResourceDownloader::ensureMultilingualG2P(std::nullopt);
    const auto pieces = MultilingualG2PModel::shared().phonemize(word, MultilingualG2PLanguage::french);
    if (!pieces) return std::nullopt;
    std::string joined;
    // Pieces are joined without a separator: "b", "o" gives "bo". An empty list gives an empty
    // string, which differs from having no answer.
    for (const auto& piece : *pieces) joined += piece;
    return joined;
}

std::shared_ptr<const KokoroAneLexicon> KokoroAneFrontEnds::loadSpanishLexicon() {
    {
        std::lock_guard lock(mutex_);
        // Tested before the retry time, so once a lexicon is stored an older pause no longer
        // matters.
        if (spanishLexicon_) return spanishLexicon_;
        // The comparison is strict: a failure recorded at second 1000 sets the retry time to 1300,
        // so a request at 1299 gets the empty lexicon and one at 1300 tries again.
        if (spanishRetryAfter_ && clock_.now() < *spanishRetryAfter_)
            return std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::empty());
    }
    std::shared_ptr<const KokoroAneLexicon> lexicon;
    try {
        lexicon = std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::load(
            KokoroAneResourceDownloader::ensureLexiconCache("es_lexicon_cache.json", std::nullopt)));
    } catch (const foundation::CancellationError&) {
        // A cancelled load leaves before the retry time is set, so the next request may try at
        // once.
        throw;
    } catch (const std::exception& error) {
        logger_.warning(std::string("Spanish lexicon unavailable (") + error.what() + "); using spelling rules only");
        std::lock_guard lock(mutex_);
        // The clock is read after the attempt has failed, so a slow failure does not use up part
        // of the pause. The empty lexicon returned below is not cached.
        spanishRetryAfter_ = clock_.now() + spanishRetryPause;
        return std::make_shared<const KokoroAneLexicon>(KokoroAneLexicon::empty());
    }
    logger_.info("Loaded Spanish lexicon (" + std::to_string(lexicon->lower().size()) + " exceptions)");
    std::lock_guard lock(mutex_);
    spanishLexicon_ = lexicon;
    return lexicon;
}

// Drops this object's own references; front ends that callers still hold stay usable until they
// let go of them.
void KokoroAneFrontEnds::unload() {
    std::lock_guard lock(mutex_);
    mandarinG2P_.reset();
    japaneseG2P_.reset();
    frenchG2P_.reset();
    spanishLexicon_.reset();
    // Clearing the retry time lets the next Spanish request try the download without sitting out
    // the rest of a pause.
    spanishRetryAfter_.reset();
}

}  // namespace velomir

#pragma once
// The language front ends a Kokoro model store builds on first request and keeps until unload():
// the Mandarin G2P (pinyin dictionaries required; jieba HMM tables and the g2pW polyphone model
// optional, each logged and left out when it cannot be had; the user's lexicon, which survives
// unload()), the Japanese G2P (its dictionary files fetched into the repository folder), the French G2P
// (its lexicon from the default models folder, unknown words asked of the multilingual G2P
// model) and the Spanish lexicon, which is optional: after a failure the next attempt waits
// 300 s on the injected clock and the spelling rules run alone meanwhile. A build that fails
// caches nothing. No lock is held across a download or a load, so overlapping first requests
// may both build; the later result stays.
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2P.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velomir {

class FrenchG2P;
class JapaneseG2P;
class MandarinG2pwModel;

class KokoroAneFrontEnds {
public:
    // The store's repository folder once its models are loaded.
    using RepoDirectory = std::function<std::optional<std::filesystem::path>()>;
    static constexpr std::chrono::seconds spanishRetryPause{300};

    KokoroAneFrontEnds(KokoroAneVariant variant, std::optional<std::filesystem::path> directory,
                       RepoDirectory repoDirectory, const foundation::Clock& clock = foundation::SystemClock::shared());
    ~KokoroAneFrontEnds();

    // A copy of the cached G2P (copies share its tables). Throws inputProcessingFailed("Mandarin G2P
    // requested on a non-mandarin store"), modelNotLoaded("Mandarin G2P (repo not initialized)")
    // before the store's models are loaded, then the pinyin downloads' and readers' errors.
    MandarinG2P loadMandarinG2P();
    // The g2pW model of the repository folder, or none (logged by the download or here). Never
    // fails.
    std::shared_ptr<const MandarinG2pwModel> loadG2pwModel(const std::filesystem::path& repoDirectory);
    // Used by the next Mandarin request, whether the G2P is built already or not.
    void setMandarinCustomLexicon(MandarinCustomLexicon lexicon);

    // Throws inputProcessingFailed("Japanese G2P requested on a non-japanese store"), then the
    // downloads' and the dictionary's errors. Needs no model load first.
    std::shared_ptr<JapaneseG2P> loadJapaneseG2P();
    // Throws inputProcessingFailed("French G2P requested on a non-french store"), then the
    // lexicon's download and read errors.
    std::shared_ptr<FrenchG2P> loadFrenchG2P();
    // The cached lexicon, else a fresh one, else (one warning, or within the pause) the empty
    // lexicon. Never fails.
    std::shared_ptr<const KokoroAneLexicon> loadSpanishLexicon();
    // The French G2P's fallback: the multilingual G2P bundles made present in the default models
    // folder (errors thrown), then the shared model's pieces joined; none when it has no answer.
    static std::optional<std::string> frenchFallback(const std::string& word);

    void unload();

private:
    const AppLogger logger_{"KokoroAneModelStore"};
    const KokoroAneVariant variant_;
    const std::optional<std::filesystem::path> directory_;
    const RepoDirectory repoDirectory_;
    const foundation::Clock& clock_;
    std::mutex mutex_;
    std::optional<MandarinG2P> mandarinG2P_;
    MandarinCustomLexicon mandarinCustomLexicon_;
    std::shared_ptr<JapaneseG2P> japaneseG2P_;
    std::shared_ptr<FrenchG2P> frenchG2P_;
    std::shared_ptr<const KokoroAneLexicon> spanishLexicon_;
    std::optional<std::chrono::system_clock::time_point> spanishRetryAfter_;
};

}  // namespace velomir

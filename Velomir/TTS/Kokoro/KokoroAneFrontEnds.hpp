#pragma once
// The language front ends a Kokoro model store builds on first request and keeps until unload():
// the Japanese G2P (its dictionary files fetched into the repository folder), the French G2P
// (its lexicon from the default models folder, unknown words asked of the multilingual G2P
// model) and the Spanish lexicon, which is optional: after a failure the next attempt waits
// 300 s on the injected clock and the spelling rules run alone meanwhile. A build that fails
// caches nothing. No lock is held across a download or a load, so overlapping first requests
// may both build; the later result stays.
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneConstants.hpp"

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

class KokoroAneFrontEnds {
public:
    // The store's repository folder once its models are loaded.
    using RepoDirectory = std::function<std::optional<std::filesystem::path>()>;
    static constexpr std::chrono::seconds spanishRetryPause{300};

    KokoroAneFrontEnds(KokoroAneVariant variant, std::optional<std::filesystem::path> directory,
                       RepoDirectory repoDirectory, const foundation::Clock& clock = foundation::SystemClock::shared());
    ~KokoroAneFrontEnds();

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
    std::shared_ptr<JapaneseG2P> japaneseG2P_;
    std::shared_ptr<FrenchG2P> frenchG2P_;
    std::shared_ptr<const KokoroAneLexicon> spanishLexicon_;
    std::optional<std::chrono::system_clock::time_point> spanishRetryAfter_;
};

}  // namespace velomir

#pragma once
// The G2P record as the LuxTTS manager holds it: loaded by the first call that needs phonemes
// and kept for the holder's lifetime. A failed load keeps nothing (the record is built whole or
// not at all), so the next call loads again. Serializes its own calls.
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include <functional>
#include <memory>
#include <mutex>

namespace velomir {

class LuxTtsLazyG2p {
public:
    using Loader = std::function<LuxTtsG2p()>;

    explicit LuxTtsLazyG2p(Loader loader = &LuxTtsG2p::loadFromResources);

    // The record, loading it when none is held; throws what the loader throws.
    std::shared_ptr<const LuxTtsG2p> get();
    bool isLoaded();

private:
    std::mutex mutex_;
    Loader loader_;
    std::shared_ptr<const LuxTtsG2p> g2p_;
};

}  // namespace velomir

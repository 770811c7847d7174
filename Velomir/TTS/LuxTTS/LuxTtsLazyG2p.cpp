/*
 * Loads the G2P record on first use and shares it afterwards; the lock is held during loading, so
 * simultaneous first callers load once.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsLazyG2p.hpp"

namespace velomir {

LuxTtsLazyG2p::LuxTtsLazyG2p(Loader loader) : loader_(std::move(loader)) {}

std::shared_ptr<const LuxTtsG2p> LuxTtsLazyG2p::get() {
    std::lock_guard lock(mutex_);
    if (!g2p_) g2p_ = std::make_shared<const LuxTtsG2p>(loader_());
    return g2p_;
}

bool LuxTtsLazyG2p::isLoaded() {
    std::lock_guard lock(mutex_);
    return g2p_ != nullptr;
}

}  // namespace velomir

#pragma once
// The synthesis vocabulary every engine shares: which engine, and the defaults they agree on.
#include <string_view>

namespace velomir {

// The synthesis engines.
enum class TtsBackend {
    pocketTts,
    kokoroAne,
    styletts2,
    supertonic3,
    luxtts,
    neuTts,
    ostrel,
    chatterbox,
    chatterboxNano,
    lorimel,
};

namespace TtsConstants {
// The voice an engine speaks with when the caller names none.
inline constexpr std::string_view recommendedVoice = "af_heart";
}  // namespace TtsConstants

}  // namespace velomir

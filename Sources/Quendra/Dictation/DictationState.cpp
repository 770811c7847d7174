/*
 * Spells a state as text, with the hands-free flag shown for recording alone.
 */
#include "Sources/Quendra/Dictation/DictationState.hpp"

namespace quendra {

std::string DictationState::description() const {
    switch (value) {
    case Case::recording: return std::string("recording(handsFree: ") + (handsFree ? "true" : "false") + ")";
    case Case::loading: return "loading";
    case Case::idle: return "idle";
    case Case::processing: return "processing";
    }
    // Reached only by a value outside the cases above.
    return {};
}

}  // namespace quendra

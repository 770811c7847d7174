#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

namespace velomir {

PocketTTSError PocketTTSError::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "Download failed: " + message, message};
}
PocketTTSError PocketTTSError::corruptedModel(const std::string& message) {
    return {Case::corruptedModel, "Model " + message + " is corrupted", message};
}
PocketTTSError PocketTTSError::modelNotFound(const std::string& message) {
    return {Case::modelNotFound, "Model " + message + " not found", message};
}
PocketTTSError PocketTTSError::processingFailed(const std::string& message) {
    return {Case::processingFailed, "Processing failed: " + message, message};
}

}  // namespace velomir

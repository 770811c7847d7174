/*
 * Builds Pocket errors through one named factory per case, each handing its case and the caller's
 * message to the private constructor, which derives what() from both.
 */
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

namespace velomir {

PocketTTSError PocketTTSError::downloadFailed(const std::string& message) { return {Case::downloadFailed, message}; }
PocketTTSError PocketTTSError::corruptedModel(const std::string& message) { return {Case::corruptedModel, message}; }
PocketTTSError PocketTTSError::modelNotFound(const std::string& message) { return {Case::modelNotFound, message}; }
PocketTTSError PocketTTSError::processingFailed(const std::string& message) { return {Case::processingFailed, message}; }

}  // namespace velomir

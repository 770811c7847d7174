/*
 * Declares two environment switches, a small file store for spoken clips, and the speed figures
 * for two different scales.
 */
#pragma once
// Stand-ins for the voice owner's read hooks, reply clips and reading-speed figures until they
// land; removed then.
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::awaited {

bool isAllowed();
bool keepReadyOverride();
std::string warmReport(PocketVoice& voice, const std::string& language);
void finishedReading(PocketVoice& voice, const PocketVoice::Pack& pack, bool keepReady);
bool isClipText(const std::string& text);
std::filesystem::path clipURL(const PocketVoice::Pack& pack, const std::string& text);
std::optional<std::vector<float>> existingClip(const PocketVoice::Pack& pack, const std::string& text);
// Writes without checking the text or the length; keepReplyClip is the entry that applies those
// rules first. Samples are stored in the machine's own float layout, with no header for rate or
// length.
void saveClip(const std::vector<float>& samples, const PocketVoice::Pack& pack, const std::string& text);
void keepReplyClip(const std::vector<float>& samples, const PocketVoice::Pack& pack, const std::string& text);
double readingSpeedMultiplier(ReadingSpeed speed);
std::optional<float> utteranceRate(ReadingSpeed speed);

}  // namespace quendra::awaited

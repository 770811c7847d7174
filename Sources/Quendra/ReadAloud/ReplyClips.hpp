#pragma once
// Reply clips: short texts the natural voice has said once ("Reading.", "New tab", an app's
// name), kept as its samples so that the next time they play at once without loading the voice.
// A clip file is raw native-order 32-bit floats, 24,000 a second, mono, no header; it counts
// only with at least 2,400 samples (9,600 bytes) and a whole number of samples. Files are named
// "<language>-<voice>-<words>.f32" in the clip folder ($QUENDRA_CLIP_DIR when set and not empty,
// else <XDG data home>/Quendra/VoiceClips). A clip is made once per pack and text and never
// replaced while valid; besides the ready-made replies, a pack keeps its 40 newest clips.
// Synchronous file work on the caller's thread; nothing is cached in memory.
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::PocketRead {

inline constexpr double kClipSampleRate = 24000;
inline constexpr std::size_t kMinimumClipSamples = 2400;  // 0.1 s
inline constexpr std::size_t kKeptClipsPerPack = 40;      // besides the ready-made ones

// Made ahead for every pack and never pruned, in this order.
inline constexpr std::array<std::string_view, 3> readyMadeReplies{"Reading.", "New tab", "Searching"};

// The folder (not created here).
std::filesystem::path clipFolder();
// The text lower-cased, cut at every character that is neither a letter nor a number.
std::vector<std::string> clipWords(std::string_view text);
// "<language>-<voice>-<words joined by '-'>.f32" in the clip folder; the text is not checked.
std::filesystem::path clipURL(const NaturalVoice::Pack& pack, std::string_view text);
// Trimmed, not empty, at most 40 characters, with at least one word.
bool isClipText(std::string_view text);
// The samples of the text's valid clip; nothing for no clip text, an unreadable or invalid file.
std::optional<std::vector<float>> existingClip(const NaturalVoice::Pack& pack, std::string_view text);
// Writes the samples as the text's clip (folders created, the file replaced atomically). Throws
// the file system's error. Callers check the text and trim first.
void saveClip(std::span<const float> samples, const NaturalVoice::Pack& pack, std::string_view text);
// The samples from 20 ms before the first sample louder than 0.01 to 60 ms after the last one;
// unchanged when nothing is that loud.
std::vector<float> trimSilence(std::span<const float> samples);
// After a read: keeps the trimmed samples as the text's clip unless the text is no clip text,
// already has a valid clip, or trims to under 0.1 s; then prunes the pack's learned clips to the
// 40 newest. Logs "read aloud voice: reply clip kept (<n> chars, <s>s)" or "... not kept
// (<error>)". Never throws.
void keepReplyClip(std::span<const float> samples, const NaturalVoice::Pack& pack, std::string_view text);
// The ready-made replies, in order, without a valid clip of the pack.
std::vector<std::string> missingClips(const NaturalVoice::Pack& pack);
// Deletes every clip of the pack, ready-made ones included; errors are ignored.
void removeClips(const NaturalVoice::Pack& pack);
// What opens a read: "apple" without a pack (the system voice says "Reading."), "clip" when the
// pack's "Reading." clip is valid, "none" otherwise (nothing is said first).
std::string openingCue(const std::optional<NaturalVoice::Pack>& pack);
// The file's modification time; the distant past when it cannot be read.
std::filesystem::file_time_type clipDate(const std::filesystem::path& file);

}  // namespace quendra::PocketRead

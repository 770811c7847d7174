// Reply clips on disk: naming, loading, saving, trimming, keeping after a read and pruning.
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace quendra::PocketRead {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostClipTextCharacters = 40;
constexpr float kLoud = 0.01f;
constexpr std::size_t kBeforeSound = 480;  // 20 ms
constexpr std::size_t kAfterSound = 1440;  // 60 ms
constexpr const char* kExtension = ".f32";
// A minute of sound: far more than any reply of kMostClipTextCharacters takes to say.
constexpr std::uintmax_t kMostClipBytes = std::uintmax_t(60 * kClipSampleRate) * sizeof(float);

// The closing hyphen belongs to the match: without it a voice "ann" would also claim the files of
// a voice "anna".
std::string packPrefix(const NaturalVoice::Pack& pack) { return pack.language + "-" + pack.voice + "-"; }

bool isClipOfPack(const fs::path& file, const std::string& prefix) {
    const std::string name = file.filename().string();
    return name.starts_with(prefix) && file.extension() == kExtension;
}

// Gathers all paths before returning, so callers delete files only after the walk has ended. A
// folder that does not exist sets the error and gives an empty list; an error midway ends the walk
// with what was gathered so far.
std::vector<fs::path> folderEntries() {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(clipFolder(), error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

std::optional<std::vector<float>> validClip(const fs::path& file) {
    // A clip that cannot be read (a pipe, a device, past the bound) goes aside like the
    // application's other files, and the reply is spoken afresh and kept again.
    AppFileRead read = readAppFile(file, kMostClipBytes, "A spoken reply's clip", "will say it afresh");
    if (read.outcome != AppFileRead::Outcome::read) return std::nullopt;
    const std::string& bytes = read.text;
    // The size must hold at least 2,400 floats and divide evenly by four: 9,602 bytes pass the
    // minimum but leave half a sample, so they are refused.
    if (bytes.size() < kMinimumClipSamples * sizeof(float) || bytes.size() % sizeof(float) != 0) return std::nullopt;
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Copied rather than cast, because a string's bytes need not be aligned for floats. The sizes
    // agree since the remainder was ruled out above.
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

// Keeps the pack's kKeptClipsPerPack newest learned clips; the ready-made ones always stay.
void pruneLearnedClips(const NaturalVoice::Pack& pack) {
    // The names come from clipURL, so they match the files exactly as saveClip writes them, "New
    // tab" as "new-tab" for instance.
    std::set<std::string> keep;
    for (const auto reply : readyMadeReplies) keep.insert(clipURL(pack, reply).filename().string());
    const std::string prefix = packPrefix(pack);
    std::vector<std::pair<fs::file_time_type, fs::path>> learned;
    for (const auto& entry : folderEntries())
        if (isClipOfPack(entry, prefix) && !keep.contains(entry.filename().string()))
            learned.emplace_back(clipDate(entry), entry);
    if (learned.size() <= kKeptClipsPerPack) return;
    std::sort(learned.begin(), learned.end());  // oldest first; the name settles a tie
    std::error_code ignored;
    // Adding on the left avoids an unsigned subtraction. With 45 learned clips, indexes 0 to 4 are
    // removed (4 + 40 < 45) and the 40 newest stay.
    for (std::size_t i = 0; i + kKeptClipsPerPack < learned.size(); ++i) fs::remove(learned[i].second, ignored);
}

}  // namespace

fs::path clipFolder() {
    // Read on each call, so a changed variable moves the folder for the next load or save.
    const char* folder = std::getenv("QUENDRA_CLIP_DIR");
    if (folder && *folder) return fs::path(folder);
    return foundation::Folders::applicationSupport() / "Quendra" / "VoiceClips";
}

std::vector<std::string> clipWords(std::string_view text) { return splitWords(unicode::lowercased(text)); }

// Case and punctuation do not reach the name, so "Chrome" and "chrome." share one file. A text
// without words yields the bare prefix and extension, which is why callers ask isClipText first.
fs::path clipURL(const NaturalVoice::Pack& pack, std::string_view text) {
    std::string words;
    for (const auto& word : clipWords(text)) words += (words.empty() ? "" : "-") + word;
    return clipFolder() / (packPrefix(pack) + words + kExtension);
}

bool isClipText(std::string_view text) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    // The word check comes on top of the length: "?!" is short and not empty, yet all such texts
    // would share one nameless file.
    return !trimmed.empty() && unicode::characterCount(trimmed) <= kMostClipTextCharacters &&
           !clipWords(trimmed).empty();
}

std::optional<std::vector<float>> existingClip(const NaturalVoice::Pack& pack, std::string_view text) {
    if (!isClipText(text)) return std::nullopt;
    return validClip(clipURL(pack, text));
}

void saveClip(std::span<const float> samples, const NaturalVoice::Pack& pack, std::string_view text) {
    fs::create_directories(clipFolder());
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    foundation::writeFileAtomically(clipURL(pack, text), std::span<const uint8_t>(bytes, samples.size_bytes()));
}

std::vector<float> trimSilence(std::span<const float> samples) {
    const auto loud = [](float sample) { return std::fabs(sample) > kLoud; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // Nothing loud, or no samples at all, ends here. Past this point the backward search must find
    // a sample too, and size() - 1 cannot wrap around.
    if (first == samples.end()) return {samples.begin(), samples.end()};
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
    const std::size_t firstIndex = std::size_t(first - samples.begin());
    const std::size_t lastIndex = samples.size() - 1 - std::size_t(last - samples.rbegin());
    // Compared before subtracting, since the indexes are unsigned: a first loud sample at 1 starts
    // the cut at 0, not at a huge number.
    const std::size_t from = firstIndex > kBeforeSound ? firstIndex - kBeforeSound : 0;
    // An inclusive index, hence the + 1 below. With 42,000 samples, loud from 24,001 to 35,999,
    // the cut runs from 23,521 to 37,439 and keeps 13,919.
    const std::size_t to = std::min(lastIndex + kAfterSound, samples.size() - 1);
    return {samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(to) + 1};
}

void keepReplyClip(std::span<const float> samples, const NaturalVoice::Pack& pack, std::string_view text) {
    // existingClip checks the content, not just the name, so a damaged file does not block a new
    // clip; it is written over.
    if (!isClipText(text) || existingClip(pack, text)) return;
    const auto trimmed = trimSilence(samples);
    // Measured after trimming, as validClip would refuse a shorter file and each later read of the
    // text would write it again.
    if (trimmed.size() < kMinimumClipSamples) return;
    try {
        saveClip(trimmed, pack, text);
    } catch (const std::exception& failure) {
        appLog("read aloud voice: reply clip not kept (" + std::string(failure.what()) + ")");
        // A failed save leaves the older clips alone, since nothing was added that would call for
        // pruning.
        return;
    }
    appLog("read aloud voice: reply clip kept (" + std::to_string(unicode::characterCount(text)) + " chars, " +
           foundation::fixedDecimal(double(trimmed.size()) / kClipSampleRate, 2) + "s)");
    // Runs after the save so that the new clip counts among the 40.
    pruneLearnedClips(pack);
}

std::vector<std::string> missingClips(const NaturalVoice::Pack& pack) {
    std::vector<std::string> missing;
    for (const auto reply : readyMadeReplies)
        if (!existingClip(pack, reply)) missing.emplace_back(reply);
    return missing;
}

void removeClips(const NaturalVoice::Pack& pack) {
    const std::string prefix = packPrefix(pack);
    std::error_code ignored;
    // Matches by name alone, so files too short or damaged to play are deleted as well.
    for (const auto& entry : folderEntries())
        if (isClipOfPack(entry, prefix)) fs::remove(entry, ignored);
}

std::string openingCue(const std::optional<NaturalVoice::Pack>& pack) {
    if (!pack) return "apple";
    return existingClip(*pack, "Reading.") ? "clip" : "none";
}

fs::file_time_type clipDate(const fs::path& file) {
    std::error_code error;
    const auto date = fs::last_write_time(file, error);
    // The earliest date sorts first in pruneLearnedClips, so a clip whose date cannot be read is
    // among the first to go.
    return error ? fs::file_time_type::min() : date;
}

}  // namespace quendra::PocketRead

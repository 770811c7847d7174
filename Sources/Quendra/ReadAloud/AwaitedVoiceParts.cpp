/*
 * Keeps short spoken texts as raw float files and supplies the voice's environment switches and
 * speed figures. Saving and loading both go through clipURL, which builds the file name from the
 * pack and the text's words, so the two sides meet at the same path.
 */
#include "Sources/Quendra/ReadAloud/AwaitedVoiceParts.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace quendra::awaited {

// Allowed unless the variable is exactly "0"; unset, empty or any other text leaves the voice on.
bool isAllowed() {
    const char* value = std::getenv("QUENDRA_POCKET_VOICE");
    return !(value && std::strcmp(value, "0") == 0);
}

bool keepReadyOverride() {
    const char* value = std::getenv("QUENDRA_KEEP_VOICE_READY");
    return value && std::strcmp(value, "1") == 0;
}

// Only looks at the loaded keys and words the result; it does not load the voice itself.
std::string warmReport(PocketVoice& voice, const std::string& language) {
    for (const auto& key : voice.loadedKeys())
        if (key == language) return "voice was already loaded (no prewarm needed)";
    return "voice cold (no prewarm), loading it now";
}

void finishedReading(PocketVoice&, const PocketVoice::Pack&, bool) {}

namespace {
// Lowercases the text and joins its runs of letters and digits with hyphens: "Hello, World!"
// becomes "hello-world". Texts that differ only in case or punctuation share one name.
std::string words(const std::string& text) {
    std::string joined, word;
    for (const char32_t c : unicode::codePoints(unicode::lowercased(text))) {
        if (unicode::isLetter(c) || unicode::isNumber(c)) {
            unicode::appendUTF8(word, c);
            continue;
        }
        if (!word.empty()) joined += (joined.empty() ? "" : "-") + word;
        word.clear();
    }
    if (!word.empty()) joined += (joined.empty() ? "" : "-") + word;
    return joined;
}
}  // namespace

// Surrounding whitespace does not count towards the 40 characters. Text such as "..." is refused
// because it leaves no words to name a file with.
bool isClipText(const std::string& text) {
    const auto trimmed = unicode::trimmedWhitespace(text);
    return !trimmed.empty() && unicode::characterCount(trimmed) <= 40 && !words(trimmed).empty();
}

std::filesystem::path clipURL(const PocketVoice::Pack& pack, const std::string& text) {
    const char* folder = std::getenv("QUENDRA_CLIP_DIR");
    std::filesystem::path root = folder && *folder ? std::filesystem::path(folder) : std::filesystem::temp_directory_path();
    return root / (pack.language + "-" + pack.voice + "-" + words(text) + ".f32");
}

std::optional<std::vector<float>> existingClip(const PocketVoice::Pack& pack, const std::string& text) {
    if (!isClipText(text)) return std::nullopt;
    std::ifstream in(clipURL(pack, text), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 9600 bytes are 2400 floats of 4 bytes, the least that keepReplyClip stores. A shorter file,
    // or one that ends inside a float, counts as no clip.
    if (bytes.size() < 9600 || bytes.size() % 4 != 0) return std::nullopt;
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), bytes.size());
    return samples;
}

void saveClip(const std::vector<float>& samples, const PocketVoice::Pack& pack, const std::string& text) {
    const auto file = clipURL(pack, text);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

void keepReplyClip(const std::vector<float>& samples, const PocketVoice::Pack& pack, const std::string& text) {
    // A usable clip is left as it is, while a file that existingClip rejects is written over.
    if (!isClipText(text) || existingClip(pack, text) || samples.size() < 2400) return;
    saveClip(samples, pack, text);
}

double readingSpeedMultiplier(ReadingSpeed speed) {
    switch (speed) {
    case ReadingSpeed::slower: return 0.85;
    case ReadingSpeed::normal: return 1.0;
    case ReadingSpeed::fast: return 1.15;
    case ReadingSpeed::fastest: return 1.3;
    }
    return 1.0;
}

// Normal speed gives no rate at all, where readingSpeedMultiplier gives 1.0, so callers must
// handle the empty case.
std::optional<float> utteranceRate(ReadingSpeed speed) {
    switch (speed) {
    case ReadingSpeed::slower: return 0.36f;
    case ReadingSpeed::normal: return std::nullopt;
    case ReadingSpeed::fast: return 0.53f;
    case ReadingSpeed::fastest: return 0.55f;
    }
    return std::nullopt;
}

}  // namespace quendra::awaited

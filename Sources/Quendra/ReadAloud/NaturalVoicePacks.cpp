// The voice packs of each language, the one that reads, and what is done with a pack through its
// engine's store.
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"

#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/PocketPacks.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <algorithm>
#include <cstdlib>

namespace quendra {

namespace fs = std::filesystem;

const std::map<std::string, std::vector<NaturalVoice::Pack>>& NaturalVoice::packs() {
    // Built once, on the first call, so the returned reference stays valid. The order within a
    // language carries meaning: english() takes the first pack, and readingPack() tries them in
    // turn and falls back to the last.
    static const std::map<std::string, std::vector<Pack>> table{
        {"en", {PocketPacks::english(), KokoroPacks::english()}}};
    return table;
}

const NaturalVoice::Pack& NaturalVoice::english() { return packs().at("en").front(); }

// Puts the named voice into the candidates first, then chooses among them. For "en" with only
// Kokoro installed the result is Kokoro; with neither installed it is Kokoro again, so a returned
// pack is not necessarily an installed one.
std::optional<NaturalVoice::Pack> NaturalVoice::readingPack(const std::string& language, const Settings& settings) {
    const auto found = packs().find(language);
    if (found == packs().end() || found->second.empty()) return std::nullopt;
    const std::string named = settings.naturalVoiceName.get();
    std::vector<Pack> candidates;
    for (Pack pack : found->second) {
        if (!named.empty() && takesVoiceFiles(pack)) {
            // The voice is tried on a copy, so a named voice that is not installed leaves the
            // candidate with its listed voice.
            Pack inNamedVoice = pack;
            inNamedVoice.voice = named;
            if (isInstalled(inNamedVoice)) pack = inNamedVoice;
        }
        candidates.push_back(std::move(pack));
    }
    // Decided before the installation checks, so with a mirror the preferred pack is returned even
    // if another one is installed.
    if (ModelSources::fromEnvironment().mirrorGiven()) return candidates.front();
    for (const auto& pack : candidates)
        if (isInstalled(pack)) return pack;
    return candidates.back();
}

std::string NaturalVoice::engineName(const Pack& pack) { return voicePackStore(pack.engine).displayName(); }

fs::path NaturalVoice::packsFolder() {
    const char* folder = std::getenv("QUENDRA_POCKET_DIR");
    if (folder && *folder) return fs::path(folder);
    return velomir::TtsCacheDirectory::baseURL();
}

fs::path NaturalVoice::folder(const Pack& pack, const fs::path& root) {
    return voicePackStore(pack.engine).folder(pack, root);
}

bool NaturalVoice::isInstalled(const Pack& pack) {
    try {
        return voicePackStore(pack.engine).isInstalled(pack, packsFolder());
    } catch (...) {
        return false;
    }
}

std::int64_t NaturalVoice::locatePack(const Pack& pack) {
    return voicePackStore(pack.engine).bytesOnDisk(pack, packsFolder());
}

void NaturalVoice::download(const Pack& pack, const std::function<void(double)>& progress) {
    download(pack, progress, ModelSources::shared());
}

void NaturalVoice::download(const Pack& pack, const std::function<void(double)>& progress,
                            const ModelSources& sources) {
    if (!isInstalled(pack)) voicePackStore(pack.engine).download(pack, packsFolder(), progress, sources);
    // Also reached when the pack was already there, so a caller waiting for 1 gets it without a
    // download. An error from the store leaves before this point.
    if (progress) progress(1.0);
}

void NaturalVoice::deletePack(const Pack& pack) { voicePackStore(pack.engine).remove(pack, packsFolder()); }

bool NaturalVoice::takesVoiceFiles(const Pack& pack) { return voicePackStore(pack.engine).takesVoiceFiles(); }

bool NaturalVoice::isDefaultVoice(const Pack& pack, const std::string& voice) {
    const auto found = packs().find(pack.language);
    if (found == packs().end()) return false;
    // Matched by engine rather than by voice, because readingPack() may have replaced the voice in
    // the given pack; the table still holds the listed one.
    const auto listed = std::ranges::find(found->second, pack.engine, &Pack::engine);
    return listed != found->second.end() && listed->voice == voice;
}

std::string NaturalVoice::addVoiceFile(const Pack& pack, const fs::path& file) {
    const auto name = voicePackStore(pack.engine).addVoice(packsFolder(), file);
    // Logged only once the store has taken the file, and with the file's name alone, not its
    // folder.
    appLog("natural voice: took the voice " + name + " from " + file.filename().string());
    return name;
}

}  // namespace quendra

/*
 * Keeps one constant row per repository case and expands the rows once into the strings that the
 * accessors hand out by reference. A case's enum value is its row index, which a compile-time
 * check enforces, so a lookup is plain indexing. The expanded table is built by the first accessor
 * call and not changed afterwards.
 */
#include "Velomir/ModelHub/Repo.hpp"

#include <array>

namespace velomir {
namespace {

// Holds literals only, so the whole array is a compile-time constant and its order can be checked
// by static_assert.
struct Row {
    Repo repo;
    const char* repository;
    const char* variant;     // the text after "/" in the name; null when there is none
    // Separate from `variant` because the two can differ: the "2240ms" variant has its files in
    // "nemotron_coreml_2240ms".
    const char* subPath;     // null when the case uses the whole repository
    // Set where stripping would give another folder than the wanted one:
    // "parakeet-ctc-110m-coreml" keeps its suffix, and "ls-eend-coreml/optimized/ami" is stored in
    // "ls-eend/ami".
    const char* fixedFolder; // null when the folder is the name without "-coreml"
};

// clang-format off
constexpr std::array<Row, 49> kRows{{
    {Repo::dorvexForms, "dorvex-forms-coreml", nullptr, nullptr, nullptr},
    {Repo::vad, "silero-vad-coreml", nullptr, nullptr, nullptr},
    {Repo::localVqe, "localvqe-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetV3, "parakeet-tdt-0.6b-v3-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetRedux, "parakeet-redux-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetUltra, "parakeet-ultra-coreml", nullptr, nullptr, nullptr},
    {Repo::tavishe2, "tavishe-2-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetV2, "parakeet-tdt-0.6b-v2-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetCtc110m, "parakeet-ctc-110m-coreml", nullptr, nullptr, "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "parakeet-ctc-0.6b-coreml", nullptr, nullptr, "parakeet-ctc-0.6b-coreml"},
    {Repo::senseVoiceSmall, "sensevoice-small-coreml", nullptr, nullptr, nullptr},
    {Repo::campPlus, "campplus-coreml", nullptr, nullptr, nullptr},
    {Repo::fsmnVad, "fsmn-vad-coreml", nullptr, nullptr, nullptr},
    {Repo::paraformerLargeZh, "paraformer-large-zh-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetJa, "parakeet-0.6b-ja-coreml", nullptr, nullptr, "parakeet-ja"},
    {Repo::parakeetEou160, "parakeet-realtime-eou-120m-coreml", "160ms", "160ms", "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "parakeet-realtime-eou-120m-coreml", "320ms", "320ms", "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "parakeet-realtime-eou-120m-coreml", "1280ms", "1280ms", "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming2240, "nemotron-speech-streaming-en-0.6b-coreml", "2240ms", "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
    {Repo::nemotronStreaming1120, "nemotron-speech-streaming-en-0.6b-coreml", "1120ms", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "nemotron-speech-streaming-en-0.6b-coreml", "560ms", "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {Repo::parakeetUnified, "parakeet-unified-en-0.6b-coreml", nullptr, nullptr, nullptr},
    {Repo::nemotronMultilingual, "Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", nullptr, nullptr, "nemotron-multilingual"},
    {Repo::diarizer, "speaker-diarization-coreml", nullptr, nullptr, nullptr},
    {Repo::kokoro, "kokoro-82m-coreml", nullptr, nullptr, "kokoro"},
    {Repo::kokoroAne, "kokoro-82m-coreml", "ANE", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::kokoroAneZh, "kokoro-82m-coreml", "ANE-zh", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::kokoroAneJa, "kokoro-82m-coreml", "ANE-ja", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {Repo::sortformer, "diar-streaming-sortformer-coreml", nullptr, nullptr, "sortformer"},
    {Repo::nemotron3Diarization, "nemotron-3-diarization-coreml", nullptr, nullptr, nullptr},
    {Repo::lseendAmi, "ls-eend-coreml", "optimized/ami", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "ls-eend-coreml", "optimized/ch", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "ls-eend-coreml", "optimized/dih2", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "ls-eend-coreml", "optimized/dih3", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "pocket-tts-coreml", nullptr, nullptr, nullptr},
    {Repo::multilingualG2p, "charsiu-g2p-byt5-coreml", nullptr, nullptr, nullptr},
    {Repo::parakeetTdtCtc110m, "parakeet-tdt-ctc-110m-coreml", nullptr, nullptr, "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "cohere-transcribe-03-2026-coreml", "q8", "q8", "cohere-transcribe/q8"},
    {Repo::canary1bV2, "canary-1b-v2-coreml", nullptr, nullptr, nullptr},
    {Repo::styletts2, "StyleTTS-2-coreml", "iteration_3/compiled", "iteration_3/compiled", "styletts2"},
    {Repo::supertonic3, "supertonic-3-coreml", nullptr, nullptr, "supertonic-3"},
    {Repo::neuTts, "neutts-2e-coreml", nullptr, nullptr, nullptr},
    {Repo::luxtts, "luxtts-coreml", nullptr, nullptr, nullptr},
    {Repo::ostrelMicro, "ostrel-v2-coreml", "micro", "micro", "ostrel-v2-coreml/micro"},
    {Repo::ostrelNano, "ostrel-v2-coreml", "nano", "nano", "ostrel-v2-coreml/nano"},
    {Repo::lorimelInt8, "lorimel-8m-coreml", "int8", "int8", "lorimel-8m-coreml/int8"},
    {Repo::lorimelFp32, "lorimel-8m-coreml", "fp32", "fp32", "lorimel-8m-coreml/fp32"},
    {Repo::chatterbox, "chatterbox-multilingual-coreml", nullptr, nullptr, nullptr},
    {Repo::chatterboxNano, "chatterbox-nano-coreml", nullptr, nullptr, nullptr},
}};
// clang-format on

constexpr bool rowsFollowDeclarationOrder() {
    // Catches swapped rows, and a row left out in the middle, since each later row then sits one
    // index too low. With too few initialisers the array is filled up with zeroed rows, whose case
    // is number 0, and these fail the check too.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<std::size_t>(kRows[i].repo) != i) return false;
    return true;
}
static_assert(rowsFollowDeclarationOrder(), "rows are looked up by case");

// Owns its strings because most of them are concatenated from the row, and the accessors return
// references into this object.
struct Properties {
    std::string rawValue, name, remotePath, folderName, revision;
    std::optional<std::string> subPath;
};

// Removes every occurrence, not just one at the end: "silero-vad-coreml" becomes "silero-vad", and
// "a-coreml/b" would become "a/b". A name spelled "-CoreML" keeps its suffix, so such a row needs
// a fixed folder.
std::string withoutCoremlSuffixes(std::string text) {
    constexpr std::string_view marker = "-coreml";  // case-sensitive on purpose
    // The search resumes where the last cut was made; npos ends it, and a text without the marker
    // comes back unchanged.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.erase(at, marker.size());
    return text;
}

// For parakeetEou160 the name is "parakeet-realtime-eou-120m-coreml/160ms" and the raw value is
// the same with the owner in front. The remote path stops before "/160ms", so the three cases of
// that repository share one remote path but differ in name, raw value and folder.
Properties derive(const Row& row) {
    const std::string owner(kRepoOwner);
    Properties p;
    p.name = row.variant ? std::string(row.repository) + "/" + row.variant : row.repository;
    p.rawValue = owner + "/" + p.name;
    p.remotePath = owner + "/" + row.repository;
    if (row.subPath) p.subPath = row.subPath;
    // Cases that share a repository need different folders, or one would find the other's files in
    // its own. A new variant row therefore has to give a distinct folder here.
    p.folderName = row.fixedFolder ? row.fixedFolder : withoutCoremlSuffixes(p.name);
    p.revision = row.repo == Repo::diarizer ? std::string(kDiarizerRevision) : "main";
    return p;
}

// Built on the first call; the language makes that initialisation safe when several threads arrive
// together. The vector does not grow afterwards, so references to its elements stay valid until
// static objects are destroyed at exit.
const std::vector<Properties>& table() {
    static const std::vector<Properties> properties = [] {
        std::vector<Properties> all;
        for (const auto& row : kRows) all.push_back(derive(row));
        return all;
    }();
    return properties;
}

// at() throws std::out_of_range for a value beyond the rows, such as a bad cast, instead of
// reading past the end.
const Properties& of(Repo repo) { return table().at(static_cast<std::size_t>(repo)); }

}  // namespace

// Taken from the rows because C++ cannot list the values of an enum; the order check makes this
// declaration order as well.
const std::vector<Repo>& allRepos() {
    static const std::vector<Repo> repos = [] {
        std::vector<Repo> all;
        for (const auto& row : kRows) all.push_back(row.repo);
        return all;
    }();
    return repos;
}

const std::string& rawValue(Repo repo) { return of(repo).rawValue; }

// A linear search that compares case and owner prefix exactly: "silero-vad-coreml" without its
// owner finds nothing. Raw values differ between the rows, so at most one case matches.
std::optional<Repo> repoFromRawValue(std::string_view text) {
    for (auto repo : allRepos())
        if (rawValue(repo) == text) return repo;
    return std::nullopt;
}

// This and the accessors below return references into the shared table, so callers may keep them
// without copying.
const std::string& name(Repo repo) { return of(repo).name; }
const std::string& remotePath(Repo repo) { return of(repo).remotePath; }
const std::optional<std::string>& subPath(Repo repo) { return of(repo).subPath; }
const std::string& folderName(Repo repo) { return of(repo).folderName; }
const std::string& revision(Repo repo) { return of(repo).revision; }

}  // namespace velomir

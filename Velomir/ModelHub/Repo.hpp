#pragma once
// Every model repository the package fetches from the model hub, in their fixed order. From a
// case follow where its files live on the hub (repository id, folder inside it, revision) and
// where they are kept on disk (a folder under the models folder, which may hold one "/").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

enum class Repo {
    dorvexForms, vad, localVqe, parakeetV3, parakeetRedux, parakeetUltra, tavishe2, parakeetV2,
    parakeetCtc110m, parakeetCtc06b, senseVoiceSmall, campPlus, fsmnVad, paraformerLargeZh,
    parakeetJa, parakeetEou160, parakeetEou320, parakeetEou1280, nemotronStreaming2240,
    nemotronStreaming1120, nemotronStreaming560, parakeetUnified, nemotronMultilingual, diarizer,
    kokoro, kokoroAne, kokoroAneZh, kokoroAneJa, sortformer, nemotron3Diarization, lseendAmi,
    lseendCallHome, lseendDihard2, lseendDihard3, pocketTts, multilingualG2p, parakeetTdtCtc110m,
    cohereTranscribeCoreml, canary1bV2, styletts2, supertonic3, neuTts, luxtts, ostrelMicro,
    ostrelNano, lorimelInt8, lorimelFp32, chatterbox, chatterboxNano,
};

// The hub account that owns every repository.
inline constexpr std::string_view kRepoOwner = "Tessolin";
// The commit the diarizer's repository is pinned to; every other repository follows "main".
inline constexpr std::string_view kDiarizerRevision = "6f4c2b9e1a0d8c7b5e3f2a1d9c8b7a6e5f4d3c2b";

// All 49 cases in declaration order.
const std::vector<Repo>& allRepos();

// "Tessolin/" + name; the case whose raw value equals `text` exactly, or nothing.
const std::string& rawValue(Repo repo);
std::optional<Repo> repoFromRawValue(std::string_view text);

// The hub repository name, then "/" and the variant for variant cases.
const std::string& name(Repo repo);
// The hub repository id: "Tessolin/" + the repository name.
const std::string& remotePath(Repo repo);
// The folder inside the hub repository holding this case's files, when it has one.
const std::optional<std::string>& subPath(Repo repo);
// The folder under the models folder.
const std::string& folderName(Repo repo);
// The hub revision to fetch.
const std::string& revision(Repo repo);

}  // namespace velomir

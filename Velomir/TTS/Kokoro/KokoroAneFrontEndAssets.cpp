/*
 * Fills a repository folder with the data files each front end reads, fetching what is absent and
 * handing back the folder that holds them. Mandarin files come into memory through
 * fetchMandarinFile and are then written atomically; for them presence on disk is the whole test.
 * Japanese files go through AssetDownloader, and one already on disk has to pass validateAsset
 * before it is kept. Required sets let exceptions out to the caller, while the optional sets turn
 * a failure into an empty result, cancellation excepted. Files are handled one at a time, so a
 * later call picks up at whatever is still absent.
 */
#include "Velomir/TTS/Kokoro/KokoroAneFrontEndAssets.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/TTS/Japanese/JapaneseMecabDictionary.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneResourceDownloader.hpp"

#include <array>
#include <string>

namespace velomir::KokoroAneResourceDownloader {

namespace fs = std::filesystem;

namespace {

// The largest Japanese dictionary file taken; the system dictionary runs to tens of megabytes.
constexpr std::uint64_t kMaximumJapaneseAssetBytes = std::uint64_t{1} << 30;
// The largest Mandarin data file taken (pinyin dictionaries, jieba tables, g2pW texts).
constexpr std::uint64_t kMaximumMandarinAssetBytes = std::uint64_t{64} << 20;

// The hub folder of a language's front-end data ("ANE-zh/assets/"), left out of the repository
// download and fetched into g2p/ here.
std::string assetsFolder(Repo repo) {
    // The result ends in a slash because callers append the bare file name to it, as in
    // "ANE-zh/assets/" + "pinyin_single.bin".
    return subPath(repo).value_or("") + "/" + std::string(ModelNames::KokoroAne::frontEndAssetsFolder) + "/";
}

const AppLogger& assetLogger() {
    // Built on first use and shared from then on; the language makes this initialization happen
    // once even when threads race to it.
    static const AppLogger shared("KokoroAneResourceDownloader");
    return shared;
}

// The error_code overload does not throw, so a path that cannot be examined counts as absent and
// gets fetched. A directory counts as present too, which the g2pw.mlmodelc check in ensureG2pw
// relies on.
bool assetPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

const char* caseName(KokoroAneError::Case errorCase) {
    using Case = KokoroAneError::Case;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // at a case added later without a name here.
    switch (errorCase) {
    case Case::modelNotLoaded: return "modelNotLoaded";
    case Case::downloadFailed: return "downloadFailed";
    case Case::vocabMissing: return "vocabMissing";
    case Case::vocabParseFailed: return "vocabParseFailed";
    case Case::voicePackMissing: return "voicePackMissing";
    case Case::voiceNotFound: return "voiceNotFound";
    case Case::invalidVoicePack: return "invalidVoicePack";
    case Case::phonemeSequenceTooLong: return "phonemeSequenceTooLong";
    case Case::inputProcessingFailed: return "inputProcessingFailed";
    case Case::acousticFramesExceedCap: return "acousticFramesExceedCap";
    case Case::predictionFailed: return "predictionFailed";
    case Case::unexpectedOutputShape: return "unexpectedOutputShape";
    case Case::nonFiniteModelOutput: return "nonFiniteModelOutput";
    case Case::audioConversionFailed: return "audioConversionFailed";
    }
    return "unknown";
}

// The engine's own errors as their case and main text ("modelNotLoaded(\"…\")"); others as
// their description.
std::string plainErrorText(const std::exception& error) {
    // The pointer form of dynamic_cast yields null on a mismatch instead of throwing, so foreign
    // exceptions fall through to what().
    if (const auto* kokoro = dynamic_cast<const KokoroAneError*>(&error))
        return std::string(caseName(kokoro->errorCase())) + "(\"" + kokoro->message() + "\")";
    return error.what();
}

// A Mandarin file fetched from `remoteFolder` and written atomically beside its kin.
void fetchMandarinFile(const std::string& description, const std::string& remoteFolder, const fs::path& folder,
                       const std::string& name) {
    // The whole body has arrived before anything is written, so a failed fetch leaves no file
    // behind. That matters because later calls judge a Mandarin file by its presence alone.
    // remoteFolder must end in a slash.
    const auto body = directFetch(description, remoteFolder + name, kMaximumMandarinAssetBytes);
    foundation::writeFileAtomically(folder / name, body);
    // Integer division rounds down: 3000 bytes are logged as 2 KB, and anything under 1024 bytes
    // as 0 KB.
    assetLogger().info("Cached " + name + " (" + std::to_string(body.size() / 1024) + " KB)");
}

std::string describe(const std::exception& error) { return error.what(); }

}  // namespace

fs::path ensureMandarinPinyin(const fs::path& repoDirectory) {
    const fs::path folder = repoDirectory / "g2p";
    fs::create_directories(folder);
    for (const std::string name : {"pinyin_phrases.bin", "pinyin_single.bin"}) {
        // Checked per file, so after a failure on the second file the next call skips the first
        // and asks for just the second.
        if (assetPresent(folder / name)) continue;
        assetLogger().info("Downloading Mandarin G2P asset '" + name + "' from Tessolin/kokoro-82m-coreml/" +
                      assetsFolder(Repo::kokoroAneZh) + "...");
        fetchMandarinFile("Mandarin G2P asset " + name, assetsFolder(Repo::kokoroAneZh), folder, name);
    }
    return folder;
}

std::optional<fs::path> ensureJiebaHmm(const fs::path& repoDirectory) {
    const fs::path folder = repoDirectory / "g2p";
    try {
        // An existing folder is no error here; a folder that cannot be made is, and it ends in the
        // empty result because these tables are optional.
        fs::create_directories(folder);
    } catch (const std::exception& error) {
        assetLogger().warning("Could not create jieba HMM cache dir: " + describe(error));
        return std::nullopt;
    }
    for (const std::string name : {"jieba_hmm_start.bin", "jieba_hmm_trans.bin", "jieba_hmm_emit.bin"}) {
        if (assetPresent(folder / name)) continue;
        assetLogger().info("Downloading jieba HMM asset '" + name + "' from Tessolin/kokoro-82m-coreml/" +
                      assetsFolder(Repo::kokoroAneZh) + "...");
        try {
            fetchMandarinFile("jieba HMM asset " + name, assetsFolder(Repo::kokoroAneZh), folder, name);
        } catch (const foundation::CancellationError&) {
            // Cancellation goes on to the caller, so a cancelled call is not reported as missing
            // tables. Handlers are tried in order, so this one has to stay ahead of the general
            // one.
            throw;
        } catch (const std::exception& error) {
            assetLogger().warning("Jieba HMM asset '" + name + "' unavailable (" + describe(error) +
                             "); HMM segmentation disabled.");
            // The three tables are parsed together, so one missing table makes the set unusable
            // and the rest are not requested. Tables already written stay for the next call.
            return std::nullopt;
        }
    }
    return folder;
}

std::optional<fs::path> ensureG2pw(const fs::path& repoDirectory) {
    static constexpr const char* dictOnly = " — Mandarin G2P will run dict-only";
    const fs::path folder = repoDirectory / "g2pw";
    try {
        fs::create_directories(folder);
    } catch (const std::exception& error) {
        assetLogger().info("g2pW assets unavailable (could not create cache dir: " + describe(error) + ")");
        return std::nullopt;
    }
    for (const std::string name : {"vocab.txt", "POLYPHONIC_CHARS.txt"}) {
        if (assetPresent(folder / name)) continue;
        try {
            // These texts lie in a hub folder of their own beside "assets", so the path is spelled
            // out rather than built by assetsFolder.
            fetchMandarinFile("Mandarin g2pW asset " + name, "ANE-zh/g2pw/", folder, name);
        } catch (const foundation::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            assetLogger().info("g2pW asset '" + name + "' unavailable (" + describe(error) + ")" + dictOnly);
            return std::nullopt;
        }
    }
    const fs::path bundle = folder / "g2pw.mlmodelc";
    // Tested after the texts, so a first call without the bundle still caches both texts. Later
    // calls then find them present and reach this point without a request.
    if (!assetPresent(bundle)) {
        assetLogger().info("g2pW CoreML bundle missing at " + bundle.string() + dictOnly);
        return std::nullopt;
    }
    return folder;
}

fs::path ensureJapaneseAssets(const fs::path& repoDirectory) {
    const fs::path folder = repoDirectory / "g2p";
    fs::create_directories(folder);
    static constexpr std::array<const char*, 5> names{"sys.dic", "unk.dic", "char.bin", "matrix.bin", "ja_words.txt"};
    for (const std::string name : names) {
        const fs::path local = folder / name;
        if (assetPresent(local)) {
            try {
                // validateAsset signals a bad file by throwing; returning normally means the
                // cached copy is kept and the loop moves on.
                JapaneseMecabDictionary::validateAsset(name, local);
                continue;
            } catch (const std::exception& error) {
                assetLogger().warning("Cached Japanese G2P asset '" + name + "' rejected (" + plainErrorText(error) +
                                 "); re-downloading");
                std::error_code ignored;
                // The rejected copy is removed before the download starts. The error_code form
                // keeps a failed removal from throwing, and the download below is attempted either
                // way.
                fs::remove(local, ignored);
            }
        }
        assetLogger().info("Downloading Japanese G2P asset '" + name + "' from " +
                      "Tessolin/kokoro-82m-coreml/" + assetsFolder(Repo::kokoroAneJa) + "...");
        AssetDownloader::Descriptor descriptor{"Japanese G2P asset " + name, rootAddress(assetsFolder(Repo::kokoroAneJa) + name), local,
                                               true, AssetDownloader::moveFile};
        // The cap is 1 << 30 bytes, 1 GiB, against 64 MiB for a Mandarin file. These files are
        // downloaded to disk instead of being held as one body in memory.
        descriptor.maximumLength = kMaximumJapaneseAssetBytes;
        AssetDownloader::ensure(descriptor, hubSession(), assetLogger());
    }
    return folder;
}

}  // namespace velomir::KokoroAneResourceDownloader

// The multilingual variant a language needs: its folder in the model cache, downloaded (compiled
// bundles only) when missing, and a cached tokenizer with a duplicate blank fetched again.
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SubfolderDownload.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>

namespace velomir {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kBlankPiece = "<blank>";

// The variant's files but the model packages, into the repository's cache folder.
void downloadVariantFiles(const std::string& subPath, const fs::path& repositoryFolder,
                          const DownloadProgressHandler& progress) {
    ModelHub::downloadSubfolder(Repo::nemotronMultilingual, subPath, repositoryFolder, DownloadConfig::defaults(),
                                progress,
                                [](const std::string& path) { return path.find(".mlpackage") != std::string::npos; });
}

// What a cached variant holds at least, below the repository folder: a folder missing one of
// these (or holding a bundle still partial) is an interrupted download and is completed.
ModelNames::NameSet variantRequiredFiles(const std::string& subPath) {
    return {subPath + "/metadata.json", subPath + "/tokenizer.json", subPath + "/encoder.mlmodelc"};
}

// Whether the tokenizer reads as an object of pieces, and (nothing when it does not) whether one
// of them is "<blank>" under another id than the metadata's blank.
std::optional<bool> duplicateBlankIn(const fs::path& tokenizer, const fs::path& metadata) {
    std::int64_t blank = 0;
    std::string text;
    try {
        blank = NemotronMultilingualStreamingConfig::load(metadata).blankIdx;
        text = readVocabularyText(tokenizer, maxTokenVocabularyBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::vector<KeyedPiece> pieces;
    try {
        pieces = keyedPieces(text, PieceForms::object);
    } catch (const VocabularyFileError&) {
        return std::nullopt;
    }
    for (const auto& [key, piece] : pieces) {
        if (piece != kBlankPiece) continue;
        const auto id = parseTokenId(key);
        if (id && *id != blank) return true;
    }
    return false;
}

// Sets the defective tokenizer aside, downloads the variant's missing files again, and keeps the
// old copy unless the download brought a sound one.
void repairTokenizer(const fs::path& tokenizer, const fs::path& metadata, const std::string& subPath,
                     const fs::path& repositoryFolder, const DownloadProgressHandler& progress,
                     const AppLogger& logger) {
    logger.warning("Cached tokenizer.json at " + tokenizer.string() +
                   " has a corrupt duplicate '<blank>' entry \u2014 re-downloading the fixed file");
    const fs::path setAside = tokenizer.string() + ".corrupt";
    std::error_code ignored;
    fs::remove_all(setAside, ignored);
    fs::rename(tokenizer, setAside);
    const auto keepCachedCopy = [&](const std::string& reason) {
        fs::rename(setAside, tokenizer, ignored);
        logger.warning("Could not re-download tokenizer.json (" + reason + "); keeping the cached copy");
    };
    try {
        downloadVariantFiles(subPath, repositoryFolder, progress);
    } catch (const std::exception& failure) {
        keepCachedCopy(failure.what());
        return;
    }
    const auto stillDefective = duplicateBlankIn(tokenizer, metadata);
    if (!stillDefective || *stillDefective) {
        keepCachedCopy(fs::exists(tokenizer, ignored) ? "the new copy is defective too" : "the download has none");
        return;
    }
    fs::remove_all(setAside, ignored);
    logger.info("Repaired tokenizer.json for " + subPath);
}

}  // namespace

std::string SharedNemotronMultilingualModels::variantName(std::string_view language) {
    static constexpr std::array<std::string_view, 6> kLatinPrefixes{"en", "es", "fr", "it", "pt", "de"};
    const auto lower = unicode::lowercased(language);
    const bool latin = std::any_of(kLatinPrefixes.begin(), kLatinPrefixes.end(),
                                   [&](std::string_view prefix) { return lower.starts_with(prefix); });
    return latin ? "latin" : "multilingual";
}

fs::path SharedNemotronMultilingualModels::downloadVariant(std::string_view language, int chunkMs,
                                                           const std::optional<fs::path>& root,
                                                           const DownloadProgressHandler& progress) {
    const AppLogger logger("NemotronMultilingualStreaming");
    const std::string subPath = variantName(language) + "/" + std::to_string(chunkMs) + "ms";
    const fs::path repositoryFolder =
        (root ? *root : MLModelConfigurationUtils::defaultModelsDirectory()) / folderName(Repo::nemotronMultilingual);
    const fs::path variant = repositoryFolder / subPath;
    const fs::path metadata = variant / "metadata.json";

    if (!ModelHub::subfolderIsCached(repositoryFolder, variantRequiredFiles(subPath))) {
        logger.info("Downloading multilingual variant " + subPath + " (.mlmodelc only)...");
        downloadVariantFiles(subPath, repositoryFolder, progress);
        return variant;
    }
    const fs::path tokenizer = variant / "tokenizer.json";
    if (!tokenizerHasDuplicateBlank(tokenizer, metadata)) {
        logger.info("Using cached multilingual variant at " + variant.string());
        return variant;
    }
    repairTokenizer(tokenizer, metadata, subPath, repositoryFolder, progress, logger);
    return variant;
}

SharedNemotronMultilingualModels SharedNemotronMultilingualModels::downloadAndPreload(
    std::string_view language, int chunkMs, const std::optional<fs::path>& root,
    std::optional<coreml::MLModelConfiguration> configuration, const DownloadProgressHandler& progress) {
    return preload(downloadVariant(language, chunkMs, root, progress), std::move(configuration));
}

bool SharedNemotronMultilingualModels::tokenizerHasDuplicateBlank(const fs::path& tokenizer, const fs::path& metadata) {
    return duplicateBlankIn(tokenizer, metadata).value_or(false);
}

}  // namespace velomir

// The seven base packages of the pinned checkpoint: their folders, the hub's listing of them
// page by page (or the kept index), and the essential files each must have.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Files.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Json.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/FileFetcher.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <set>

namespace velomir::KokoroAneV3Assets {

namespace fs = std::filesystem;

namespace {

// Turns the manifest's model names into folder prefixes and finds the files under them, from the
// index kept in the assets folder or, when that cannot be used, from the hub. Both sources go
// through the same filtering and completeness check, and only a listing that passes is written
// back as the index. The limit here is 16 MiB.
constexpr std::uint64_t kIndexBytes = 16u << 20;
// Relative to a prefix that already ends in a slash, so the two are simply joined.
constexpr std::array<std::string_view, 3> kPackageFiles{"Manifest.json", "Data/com.apple.CoreML/model.mlmodel",
                                                        "Data/com.apple.CoreML/weights/weight.bin"};
constexpr std::array<std::string_view, 3> kCompiledFiles{"coremldata.bin", "model.mil", "weights/weight.bin"};

// An absent index and an undecodable one both give nullopt, so a damaged index costs a new listing
// and not a failure.
std::optional<std::vector<TreeFile>> readIndex(const fs::path& file) {
    const auto bytes = v3files::readIfSized(file, std::nullopt, kIndexBytes);
    if (!bytes) return std::nullopt;
    try {
        return v3json::decodeTreeFiles(v3files::bytesOf(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;  // listed again
    }
}

std::vector<TreeFile> listBaseFolder(const Manifest& manifest) {
    // The closing slash matters: without it, a repository whose name merely begins with this one
    // would pass the prefix check on the next page.
    const std::string listingBase = ModelRegistry::baseURL() + "/api/models/" + std::string(repository) + "/";
    std::optional<network::URL> page = ModelRegistry::apiModelsURL(
        std::string(repository), "tree/" + std::string(baseRevision) + "/" + manifest.base.directory +
                                     "?recursive=true&limit=1000");
    std::set<std::string> requested;
    std::vector<TreeFile> entries;
    while (page) {
        // Recorded before the fetch, so a page that links to itself is requested once and then
        // ends the loop with an error.
        if (!requested.insert(page->absoluteString()).second)
            throw KokoroAneError::downloadFailed("Repeated asset listing page");
        if (requested.size() > kMaxTreePages)  // a hub paging without end
            throw KokoroAneError::downloadFailed("Unable to list pinned base packages");
        const auto [body, response] = ModelHub::fetchWithAuth(*page);
        if (response.statusCode != 200) throw KokoroAneError::downloadFailed("Unable to list pinned base packages");
        for (auto& entry : v3json::decodeTreeFiles(body)) entries.push_back(std::move(entry));
        // No link at all means the last page. A link whose address did not parse is an error
        // below, as stopping there would pass off a partial listing as the whole.
        const auto next = nextPageLink(response, *page);
        if (!next) break;
        if (!next->address || next->address->absoluteString().rfind(listingBase, 0) != 0)
            throw KokoroAneError::downloadFailed("Invalid pagination URL");
        page = next->address;
    }
    return entries;
}

}  // namespace

std::string basePackagePrefix(const std::string& model, const Manifest& manifest) {
    std::string name = model;
    if (model == "KokoroProsody" || model == "KokoroTail") name += "_v2";
    // Tests the name after the suffix was added: KokoroTail becomes KokoroTail_v2, giving
    // "ANE/KokoroTail_v2.mlmodelc/".
    const bool compiled = name == "KokoroProsody_v2" || name == "KokoroTail_v2" ||
                          (name == "KokoroNoise_v2" && manifest.base.directory == "ANE-zh");
    return manifest.base.directory + "/" + name + (compiled ? ".mlmodelc/" : ".mlpackage/");
}

std::vector<TreeFile> ensureBasePackages(const Manifest& manifest, const fs::path& assets) {
    const fs::path index = assets / baseIndexFile;
    auto listing = readIndex(index);
    // With a readable index the hub is not asked, which lets a complete folder work offline.
    if (!listing) listing = listBaseFolder(manifest);

    std::vector<std::string> prefixes;
    for (const auto& model : manifest.base.models) prefixes.push_back(basePackagePrefix(model, manifest));
    std::vector<TreeFile> kept;
    std::set<std::string> keptPaths;
    for (auto& entry : *listing) {
        if (entry.type != "file") continue;
        for (const auto& prefix : prefixes)
            if (entry.path.rfind(prefix, 0) == 0) {
                // The path must be copied before the entry is moved from. The break then keeps the
                // emptied entry from being compared again, and a model listed twice from adding
                // its files twice.
                keptPaths.insert(entry.path);
                kept.push_back(std::move(entry));
                break;
            }
    }
    // These paths become local file names and addresses in ensureAssets, so they are checked
    // before anything is returned.
    for (const auto& entry : kept) validateAssetPath(entry.path);
    for (const auto& prefix : prefixes) {
        const bool compiled = prefix.ends_with(".mlmodelc/");
        for (const auto file : compiled ? kCompiledFiles : kPackageFiles)
            if (!keptPaths.contains(prefix + std::string(file)))
                throw KokoroAneError::downloadFailed("Pinned base packages are incomplete");
    }
    // Reached only when every package is complete; a failed listing leaves no new index behind.
    foundation::writeFileAtomically(index, v3json::encodeTreeFiles(kept));
    return kept;
}

}  // namespace velomir::KokoroAneV3Assets

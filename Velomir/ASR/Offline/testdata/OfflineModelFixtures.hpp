#pragma once
// What the offline recognizers' tests (Paraformer, SenseVoice, Canary) share: their generated
// model sets written once per test program, a models folder of the test's own with a downloader
// that only records what it is asked for, and scripted logits.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velomir::offlinetest {

// One generated set per name (and layout type), written by `write` below one temporary folder the
// first time the name is asked for and kept for the whole test program.
template <typename Layout>
const std::filesystem::path& generatedSet(const std::string& name, const Layout& layout,
                                          void (*write)(const std::filesystem::path&, const Layout&)) {
    static testhub::TemporaryFolder root;
    static std::map<std::string, std::filesystem::path> written;
    auto [at, added] = written.try_emplace(name, root.path() / name);
    if (added) write(at->second, layout);
    return at->second;
}

// $XDG_DATA_HOME in a temporary folder for the test's scope, so the package's models folder is
// models; the log captured; downloader() records each request in downloads and fetches nothing.
struct ModelCacheHome {
    ModelCacheHome() { environment.set("XDG_DATA_HOME", home.path().string()); }
    RepoDownloader downloader() {
        return [this](const ModelHub::LoadRequest& request) { downloads.push_back(request); };
    }

    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    testhub::CapturedLog log;
    const std::filesystem::path models = home.path() / "Velomir" / "Models";
    std::vector<ModelHub::LoadRequest> downloads;
};

// Logits [1, ids, 8] whose rows' best ids are `ids`.
inline std::shared_ptr<coreml::MLMultiArray> logitsOf(const std::vector<int>& ids) {
    auto logits = coreml::MLMultiArray::make({1, std::int64_t(ids.size()), 8}, coreml::MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (int v = 0; v < 8; ++v) logits->data<float>()[i * 8 + std::size_t(v)] = v == ids[i] ? 1.0f : 0.0f;
    return logits;
}

}  // namespace velomir::offlinetest

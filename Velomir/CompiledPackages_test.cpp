// Every loader that compiles a model package leaves the temporary folder as it found it: the
// compiled folder ("$TMPDIR/<UUID>/<name>.mlmodelc") is removed once loaded, or moved beside
// the package to be kept, and the compiler's own folder goes with it.
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Models.hpp"
#include "Velomir/Diarization/EndToEnd/OfflineSortformerModels.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerModels.hpp"
#include "Velomir/Diarization/Streaming/CampPlusModels.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Pipeline.hpp"

#include "tools/mlbundle/CampPlusBundles.hpp"
#include "tools/mlbundle/DorvexFormsBundles.hpp"
#include "tools/mlbundle/KokoroV3Bundles.hpp"
#include "tools/mlbundle/Nemotron3Bundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// `bundle` rewritten as the package `package`, the bundle gone.
void packageInstead(const fs::path& bundle, const fs::path& package) {
    // The package is written first because the bundle is its source. With the bundle gone, a
    // loader has only the package to work from and must compile it.
    mlbundle::writePackageOfBundle(bundle, package);
    fs::remove_all(bundle);
}

// Lists nested entries too, as paths relative to the folder. The order is whatever the iterator
// gives, which is enough for a comparison with an empty list.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(fs::relative(entry.path(), folder).string());
    return entries;
}

// One way of loading models, complete in itself: it writes its own files into the folder it is
// given and shares nothing with the other roads.
struct Road {
    const char* name;
    // Writes the loader's models as packages into the folder and loads them.
    std::function<void(const fs::path& folder)> load;
};

// Each road runs with a fresh model folder and a fresh TMPDIR, so a leftover is reported under the
// road that made it.
TEST(CompiledPackages, EveryLoaderLeavesTheTemporaryFolderEmpty) {
    const std::vector<Road> roads = {
        {"CAM++ speaker embedder",
         [](const fs::path& folder) {
             mlbundle::writeCampPlusBundles(folder);
             // Both CAM++ models become packages, so this one load has two compilations to tidy up
             // after.
             for (const auto name : {ModelNames::CampPlus::preprocessor, ModelNames::CampPlus::model})
                 packageInstead(folder / (std::string(name) + ".mlmodelc"), folder / (std::string(name) + ".mlpackage"));
             CampPlusModels::load(folder);
         }},
        {"streaming Sortformer",
         [](const fs::path& folder) {
             mlbundle::writeSortformerBundle(folder / "Sortformer.mlmodelc");
             packageInstead(folder / "Sortformer.mlmodelc", folder / "Sortformer.mlpackage");
             SortformerModels::load(SortformerConfig::defaultPreset(), folder / "Sortformer.mlpackage");
         }},
        {"offline Sortformer",
         [](const fs::path& folder) {
             mlbundle::writeOfflineSortformerBundle(folder / "Offline.mlmodelc");
             packageInstead(folder / "Offline.mlmodelc", folder / "Offline.mlpackage");
             OfflineSortformerModels::load({}, folder / "Offline.mlpackage", coreml::MLComputeUnits::cpuOnly);
         }},
        {"Nemotron 3 diarizer",
         [](const fs::path& folder) {
             const auto low = Nemotron3Config::low();
             mlbundle::writeNemotron3MonolithicBundle(folder / low.modelFileName);
             // The loader gets the folder and the configuration but no path, so the package must
             // carry the name the loader looks for.
             packageInstead(folder / low.modelFileName, folder / "Nemotron3Diarizer_low.mlpackage");
             mlbundle::writeNemotron3WeightFiles(folder);
             Nemotron3Models::load(folder, low);
         }},
        {"shared multilingual Nemotron models (compiled at every preload)",
         [](const fs::path& folder) {
             // With packages set, the writer produces packages directly and packageInstead is not
             // needed.
             mlbundle::writeNemotronMultilingualBundles(folder, {.packages = true});
             SharedNemotronMultilingualModels::preload(folder);
         }},
        {"multilingual Nemotron recognizer (compiled once, kept beside)",
         [](const fs::path& folder) {
             mlbundle::writeNemotronMultilingualBundles(folder, {.packages = true});
             // The manager is a temporary and is destroyed at the end of this statement, so the
             // check below also shows that the kept model outlives it.
             StreamingNemotronMultilingualAsrManager().loadModels(folder);
             // Looks for a file inside the compiled folder, because an empty folder of the right
             // name would prove nothing.
             EXPECT_TRUE(fs::exists(folder / "encoder.mlmodelc" / "coremldata.bin"));
         }},
        {"Kokoro ANE-v3 pipeline (compiled once, kept beside)",
         [](const fs::path& folder) {
             mlbundle::writeKokoroV3LanguageFolder(folder);
             mlbundle::writeKokoroV3BaseModels(folder / "base");
             // The pipeline is destroyed at the semicolon as well. Its compiled decoder has to
             // stay in the decoder folder, beside the package, and not in the temporary one.
             KokoroAneV3Pipeline(folder / "base", folder / "fast", folder / "decoder");
             EXPECT_TRUE(fs::exists(folder / "decoder" / "KokoroDecoderPre_120.mlmodelc" / "coremldata.bin"));
         }},
        {"text option chooser",
         [](const fs::path& folder) {
             mlbundle::writeDorvexFormsBundle(folder / "chooser.mlpackage", {.packaged = true});
             DorvexFormsManager::loadPackage((folder / "chooser.mlpackage").string());
         }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Destruction runs in reverse order, so the environment goes before the folder that TMPDIR
        // names.
        testing::ScratchFolder models, temporary;
        testhub::ScopedEnvironment environment;
        // Must be set before the load, as the compiler's output is looked for only in this private
        // folder, where other programs do not write.
        environment.set("TMPDIR", temporary.path().string());
        try {
            road.load(models.path());
        } catch (const std::exception& error) {
            // A non-fatal failure: the leftovers of a load that threw are still checked, and the
            // remaining roads still run.
            ADD_FAILURE() << "did not load: " << error.what();
        }
        // Comparing whole lists makes a failure print the paths left behind.
        EXPECT_EQ(entriesOf(temporary.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace velomir

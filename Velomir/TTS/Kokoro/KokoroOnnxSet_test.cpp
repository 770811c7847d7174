// The set's first-use road against a hub that serves the export's two files as the public hub
// does: fetched, made in a staged folder, moved in whole; failures leave no set. The making here
// stands in for the import (which reads a real export only: tools/kokoro-convert checks that).
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"

#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include <gmock/gmock.h>

#include <mutex>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::Fault;

// Longer than the threshold given to the hub in SetUp, while the tokenizer is shorter, so the two
// files fall on different sides of it.
const std::string kModelBytes(4000, 'o');
const std::string kTokenizer = R"({"model": {"vocab": {"a": 43}}})";

// Fills a whole pack with one value, so reading a single float later tells which voice a file
// holds. Works on raw bytes because KokoroAneVoicePack would refuse the NaN that one test needs.
std::string voiceBytes(float value) {
    std::string bytes(KokoroAneVoicePack::byteCount, '\0');
    for (std::size_t k = 0; k < KokoroAneVoicePack::elementCount; ++k)
        std::memcpy(bytes.data() + k * sizeof(float), &value, sizeof(float));
    return bytes;
}

// Serves a small export from a folder and makes sets with a making of its own. That making counts
// its calls, records the files it was handed and fails on request, so the tests can tell a set
// that was made from one that was found.
class KokoroOnnxSetTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        hub.setLfsThreshold(1000);
        serveExport("onnx/model.onnx", kModelBytes);
        serveExport("tokenizer.json", kTokenizer);
        // Present in the repository but not part of the export the set needs; the count of file
        // requests below would show it being fetched.
        serveExport("onnx/model_quantized.onnx", "never fetched");
    }
    void serveExport(const std::string& path, const std::string& bytes) const {
        foundation::writeFileAtomically(folder.path() / "hub" / KokoroOnnxSet::kRepository / path, bytes);
    }
    fs::path models() const { return folder.path() / "models"; }
    fs::path set() const { return KokoroOnnxSet::folder(models()); }

    // Writes what a whole set holds, after checking it was handed the export's files.
    KokoroOnnxSet::Source source() {
        KokoroOnnxSet::Source source;
        // Captures the fixture itself, so the source must not outlive the test.
        source.making = [this](const fs::path& model, const fs::path& tokenizer, const fs::path& into,
                               const std::function<void(double)>& progress) {
            // Counted and recorded before the failure, so a making that throws counts too.
            ++makings;
            handed = {foundation::readFileText(model), foundation::readFileText(tokenizer)};
            if (failMaking) throw OnnxError("node 'x' (Loop): no translation");
            // One model.mil for each stage is what isComplete looks for; the content does not
            // matter to it.
            for (const auto stage : allCases<KokoroAneStage>())
                foundation::writeFileAtomically(into / std::string(modelFileName(stage)) / "model.mil",
                                                std::string_view("program"));
            foundation::writeFileAtomically(into / "vocab.json", std::string_view("{}"));
            // Shows up in the caller's handler as 0.95, halfway through the share left to the
            // making.
            progress(0.5);
            // 0.25 marks the voice the making wrote; the voices given by the tests use 0.5 and
            // 0.75.
            foundation::writeFileAtomically(into / "af_heart.bin", voiceBytes(0.25f));
            progress(1);
        };
        return source;
    }
    fs::path ensure(DownloadProgressHandler progress = {}) { return KokoroOnnxSet::ensure(models(), progress, source()); }
    std::vector<std::string> leftBeside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(models())) names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    int makings = 0;
    bool failMaking = false;
    std::pair<std::string, std::string> handed;
};

TEST_F(KokoroOnnxSetTest, FirstUseFetchesTheExportAndMovesTheMadeSetInWhole) {
    // Reports may arrive from download threads, so the vector is guarded.
    std::mutex mutex;
    std::vector<DownloadProgress> reports;
    EXPECT_EQ(ensure([&](const DownloadProgress& progress) {
                  std::lock_guard lock(mutex);
                  reports.push_back(progress);
              }),
              set());
    EXPECT_TRUE(KokoroOnnxSet::isComplete(set()));
    EXPECT_EQ(handed, std::make_pair(kModelBytes, kTokenizer));
    // The lock file stays; the export's files and the staging folder do not.
    EXPECT_THAT(leftBeside(), ::testing::ElementsAre(".kokoro-82m-onnx.making.lock", "kokoro-82m-onnx"));
    // At least one report from the download, two from the making (0.95 and 1) and the closing one
    // of ensure.
    ASSERT_GE(reports.size(), 4u);
    // Equal neighbours are allowed: the making's last report and the closing one are both 1.
    for (std::size_t k = 1; k < reports.size(); ++k)
        EXPECT_LE(reports[k - 1].fractionCompleted, reports[k].fractionCompleted) << k;
    EXPECT_EQ(reports.back().fractionCompleted, 1.0);
    EXPECT_EQ(reports.back().phase, DownloadPhase::compiling(KokoroOnnxSet::kFolder));
    // The download has to end at its full share while still in its own phase, before the making
    // takes over.
    const auto downloaded = std::find_if(reports.begin(), reports.end(), [](const DownloadProgress& p) {
        return p.phase.kind() == DownloadPhase::Kind::downloading && p.fractionCompleted == 0.9;
    });
    EXPECT_NE(downloaded, reports.end());

    // Complete: nothing asked of the hub, nothing made.
    const auto requests = hub.requests().size();
    ensure();
    EXPECT_EQ(hub.requests().size(), requests);
    EXPECT_EQ(makings, 1);
}

TEST_F(KokoroOnnxSetTest, ExportFilesThatMakeNoSetAreFetchedAnewAndAFailedTransferMakesNothing) {
    // The making throws OnnxError after a good download, which is the case where the fetched files
    // must go.
    failMaking = true;
    EXPECT_THROW(ensure(), OnnxError);
    EXPECT_FALSE(fs::exists(set()));
    EXPECT_FALSE(fs::exists(KokoroOnnxSet::exportFolder(set())));
    failMaking = false;
    const auto before = fileRequests();
    ensure();
    // Two more requests, the model and the tokenizer: the files of the failed attempt were not
    // used again.
    EXPECT_EQ(fileRequests(), before + 2);

    // Without this the complete set would be returned before the hub is asked, and the failing
    // transfer would not be reached.
    KokoroOnnxSet::remove(set());
    EXPECT_FALSE(fs::exists(set()));
    hub.script("/" + std::string(KokoroOnnxSet::kRepository) + "/resolve/main/onnx/model.onnx",
               std::vector<Fault>(4, Fault::withStatus(500)));
    EXPECT_THROW(ensure(), DownloadError);
    EXPECT_FALSE(fs::exists(set()));
    // The failed making and the good one. The broken transfer adds none, as the download comes
    // before the making.
    EXPECT_EQ(makings, 2);
    // There is still no set, so ensure has to turn to the hub, which offline mode forbids.
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(ensure(), DownloadError);
}

TEST_F(KokoroOnnxSetTest, AVoiceFileIsTakenWholeAndKeptWhenTheSetIsMadeAgain) {
    ensure();
    const auto bella = folder.path() / "af_bella.bin";
    foundation::writeFileAtomically(bella, voiceBytes(0.5f));
    EXPECT_EQ(KokoroOnnxSet::addVoice(set(), bella), "af_bella");
    EXPECT_EQ(KokoroAneVoicePack::load(set() / "af_bella.bin").storage().front(), 0.5f);
    // The maker's af_heart takes the fixed style's place.
    const auto heart = folder.path() / "voices/af_heart.bin";
    foundation::writeFileAtomically(heart, voiceBytes(0.75f));
    EXPECT_EQ(KokoroOnnxSet::addVoice(set(), heart), "af_heart");
    EXPECT_EQ(KokoroAneVoicePack::load(set() / "af_heart.bin").storage().front(), 0.75f);

    // A file name and its content. The four cases are one float too few, a space in the name, a
    // wrong extension, and values that are not finite; the second and third hold good bytes, so
    // the name alone refuses them.
    struct Refused {
        std::string file;
        std::string bytes;
    };
    for (const auto& [file, bytes] : {Refused{"short.bin", voiceBytes(0.5f).substr(4)},
                                      Refused{"not finite.bin", voiceBytes(0.5f)},
                                      Refused{"af_sky.pt", voiceBytes(0.5f)},
                                      Refused{"nan.bin", voiceBytes(std::numeric_limits<float>::quiet_NaN())}}) {
        foundation::writeFileAtomically(folder.path() / file, bytes);
        EXPECT_THROW(KokoroOnnxSet::addVoice(set(), folder.path() / file), KokoroAneError) << file;
        // Nothing may appear in the set under the refused name, not even a partly written file.
        EXPECT_FALSE(fs::exists(set() / fs::path(file).filename())) << file;
    }
    // The name is a valid one, so the refusal comes from loading the file that is not there.
    EXPECT_THROW(KokoroOnnxSet::addVoice(set(), folder.path() / "absent.bin"), KokoroAneError);

    // A stage gone: the set is made again, the given voices kept.
    fs::remove_all(set() / "KokoroVocoder.mlmodelc");
    ensure();
    EXPECT_TRUE(KokoroOnnxSet::isComplete(set()));
    // The first making and this one.
    EXPECT_EQ(makings, 2);
    EXPECT_EQ(KokoroAneVoicePack::load(set() / "af_bella.bin").storage().front(), 0.5f);
    // The second making wrote 0.25 into its staged af_heart.bin, so 0.75 here shows that the kept
    // voice was copied over it before the set was moved in.
    EXPECT_EQ(KokoroAneVoicePack::load(set() / "af_heart.bin").storage().front(), 0.75f);
}

}  // namespace
}  // namespace velomir

// The multilingual recognizer's custom vocabulary over generated folders: when a bias is built
// and what is logged, the logits-producing decoder loaded for it, and the biased arg-max.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/testdata/ScratchRoot.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using Manager = StreamingNemotronMultilingualAsrManager;
// The two ids that compete below. A 13-entry logits array covers the 12 vocabulary tokens of the
// generated set plus the blank, which sits last, at index 12.
constexpr std::int64_t kTo = 5, kMultilingualBlank = mlbundle::kNemotronMultilingualBlank;  // "▁to" starts Torvik

// One scratch root serves the whole suite, and each test writes its model sets into subfolders of
// its own. A new test needs a folder name not used elsewhere here, or it would write over another
// test's files.
class NemotronMultilingualVocabularyFolders : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = testscratch::makeFolder("nemotron-ml-vocabulary");
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed removal from throwing out of the teardown. It
        // also makes a second call harmless, since removing a folder that is already gone is not
        // an error.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // A folder holding only the encoder and `kept`.
    static fs::path folder(const std::string& name, const std::set<std::string>& kept, bool packages = false) {
        // The bundle writer is told what to leave out, so the kept set is turned into its
        // complement. The encoder is never dropped, because loading refuses a folder without one.
        std::set<std::string> dropped;
        for (const auto& stem : mlbundle::nemotronMultilingualModelStems())
            if (stem != "encoder" && !kept.contains(stem)) dropped.insert(stem);
        const auto path = root_ / name;
        mlbundle::writeNemotronMultilingualBundles(path, {.packages = packages, .droppedModels = dropped});
        return path;
    }
    static fs::path root_;
};
fs::path NemotronMultilingualVocabularyFolders::root_;

// No weight is given, so the default bonus applies. The arg-max cases below depend on it being
// 4.5.
const std::vector<CustomVocabularyTerm> kTorvik{CustomVocabularyTerm("Torvik")};

// Builds logits in which just the listed entries matter. The filler of -10 stays far below them
// even with a bonus: -10 + 4.5 = -5.5. Each listed index must be less than the count.
std::shared_ptr<coreml::MLMultiArray> logits(std::size_t count, std::vector<std::pair<std::size_t, float>> values) {
    auto array = coreml::MLMultiArray::make({1, 1, 1, std::int64_t(count)}, coreml::MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < count; ++i) array->setValue(i, -10.0);
    for (const auto& [index, value] : values) array->setValue(index, value);
    return array;
}

TEST_F(NemotronMultilingualVocabularyFolders, ACandidateMustBeatTheRawWinnerStrictly) {
    Manager manager;
    manager.loadModels(folder("full", {"decoder", "joint", "decoder_joint_argmax", "joint_noencproj_batched"}));
    // With no vocabulary set, the plain maximum wins: 5.0 for the blank against 1.0.
    EXPECT_EQ(manager.biasedArgmax(*logits(13, {{kMultilingualBlank, 5.0f}, {kTo, 1.0f}})), kMultilingualBlank);  // no bias yet
    manager.setVocabularyTerms(kTorvik);
    // An assertion rather than an expectation: without an applicable bias the cases that follow
    // would test the plain arg-max only.
    ASSERT_TRUE(manager.canApplyVocabularyBias());
    struct Case {
        float candidateLogit;
        std::int64_t chosen;
    };
    // With the 4.5 bonus the candidate scores 1.0 + 4.5 = 5.5 and beats the blank's 5.0. From 0.4
    // it reaches 4.9 and loses. From 0.5 it reaches exactly 5.0, and a tie leaves the raw winner
    // in place. Both 0.5 and 4.5 are exact in binary, so the tie does not hang on rounding.
    for (const auto& c : {Case{1.0f, kTo}, Case{0.4f, kMultilingualBlank}, Case{0.5f, kMultilingualBlank}})
        EXPECT_EQ(manager.biasedArgmax(*logits(13, {{kMultilingualBlank, 5.0f}, {kTo, c.candidateLogit}})), c.chosen)
            << c.candidateLogit;
    // The first of equal maxima is the raw winner; a candidate past the logits is passed over.
    EXPECT_EQ(manager.biasedArgmax(*logits(13, {{2, 7.0f}, {9, 7.0f}})), 2);
    // Five logits end at index 4, so candidate 5 lies just past the end. It has to be skipped
    // without being read, and the raw winner 1 stands.
    EXPECT_EQ(manager.biasedArgmax(*logits(5, {{1, 5.0f}})), 1);
    // Other element types are read as numbers too.
    auto half = coreml::MLMultiArray::make({13}, coreml::MLMultiArrayDataType::float16);
    // Same numbers as the first case, 5.5 against 5.0, but in half precision and a one-dimensional
    // array, so neither the element type nor the rank may matter to the result.
    half->setValue(std::size_t(kMultilingualBlank), 5.0);
    half->setValue(std::size_t(kTo), 1.0);
    EXPECT_EQ(manager.biasedArgmax(*half), kTo);
}

// Each value of VELOMIR_BIAS_LOG in a process of its own: the switch is read once per process.
TEST_F(NemotronMultilingualVocabularyFolders, TheBiasLogSwitchWritesEachFlipToStandardError) {
    // In this style the child starts the test program again instead of continuing a fork of it. A
    // fork could inherit a switch value already read by an earlier test, and setting the variable
    // would then change nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto full = folder("log", {"decoder", "joint", "decoder_joint_argmax"});
    const auto flip = [&](const char* value) {
        // A null value removes the variable, which keeps "unset" apart from "set but empty". This
        // has to come before the arg-max that reads the switch.
        value ? ::setenv("VELOMIR_BIAS_LOG", value, 1) : ::unsetenv("VELOMIR_BIAS_LOG");
        Manager manager;
        manager.loadModels(full);
        manager.setVocabularyTerms(kTorvik);
        const bool flipped = manager.biasedArgmax(*logits(13, {{kMultilingualBlank, 5.0f}, {kTo, 1.0f}})) == kTo;
        TearDownTestSuite();  // the child's own folders (a threadsafe death test runs afresh)
        // The exit code carries the arg-max result, so the cases with logging off also prove that
        // the flip still happens. Exiting here skips the suite's normal teardown, hence the
        // explicit call before it.
        std::exit(flipped ? 0 : 1);
    };
    // The numbers in the line are raw logits: the token shows 1.0, not the 5.5 it scored with its
    // bonus.
    const std::string line = "bias-flip: '<blank>'(5.0) -> '\u2581to'(1.0)\n";
    for (const char* on : {"1", "yes", "true"})
        EXPECT_EXIT(flip(on), ::testing::ExitedWithCode(0), ::testing::HasSubstr(line)) << on;
    // The cast gives the list a single element type; a bare nullptr next to string literals would
    // not deduce. An empty value counts as off here, just like an absent one.
    for (const char* off : {static_cast<const char*>(nullptr), "", "0", "false", "FALSE"})
        EXPECT_EXIT(flip(off), ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("bias-flip")))
            << (off ? off : "(unset)");
}

TEST_F(NemotronMultilingualVocabularyFolders, SaysWhichTermsTheBiasKeeps) {
    Manager manager;
    manager.loadModels(folder("weights", {"decoder", "joint", "decoder_joint"}));
    {
        LogCapture log(testing::kMultilingualLogCategory);
        // Only weights above 6.0 are replaced, so 10.0 becomes 4.5 while 6.0, right on the limit,
        // is not counted in the logged total of one.
        manager.setVocabularyTerms({CustomVocabularyTerm("Torvik", 10.0f), CustomVocabularyTerm("New York", 6.0f)});
        EXPECT_EQ(log.messages(), std::vector<std::string>{
                                      "Custom vocabulary: 1 term(s) with weight > 6.0 use the 4.5 default instead (a "
                                      "weight that large is a CTC rescoring value, not a per-token logit bonus)"});
        // A candidate pairs a token id with its bonus. Torvik gives token 5 at 4.5, and the second
        // term yields no candidate with this vocabulary.
        EXPECT_EQ(manager.vocabularyCandidates(),
                  (std::vector<NemotronVocabularyBias::Candidate>{{kTo, 4.5f}}));
    }
    {
        LogCapture log(testing::kMultilingualLogCategory);
        // A list whose terms are all rejected also removes the bias built just before; the old
        // candidates must not survive.
        manager.setVocabularyTerms({CustomVocabularyTerm("AI")});
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Custom vocabulary: no usable terms after length/weight guards"});
        EXPECT_EQ(manager.vocabularyCandidates(), std::nullopt);
        EXPECT_FALSE(manager.canApplyVocabularyBias());
    }
    LogCapture log(testing::kMultilingualLogCategory);
    // An empty list is the ordinary way to switch the vocabulary off, so unlike a list with no
    // usable terms it logs nothing.
    manager.setVocabularyTerms({});
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(manager.vocabularyCandidates(), std::nullopt);
}

TEST_F(NemotronMultilingualVocabularyFolders, WithOnlyTheFusedArgmaxModelTheMergedOneIsLoadedForTheBias) {
    const std::string loadedLine = "Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes no "
                                   "logits, so biased decoding uses B1";
    const std::string activeLine = "Custom vocabulary active: preferring the logits-producing step decoder over the "
                                   "fused-argmax (decoder_joint_argmax) asset so emissions can be biased";
    const std::string disabledLine = "Custom vocabulary requires a logits-producing step decoder, but only the fused-argmax "
                                     "(decoder_joint_argmax) asset is loaded. Vocabulary biasing is DISABLED. Ship the "
                                     "decoder_joint_noencproj or decoder_joint asset to enable it.";
    {
        // The merged model is never probed by loading (B2 comes first): the vocabulary loads it.
        Manager manager;
        manager.loadModels(folder("argmax-and-merged", {"decoder_joint_argmax", "decoder_joint"}));
        EXPECT_FALSE(manager.loadedModels().decoderJoint);
        // Capturing starts after the load, so the exact comparison below sees the vocabulary's
        // lines alone, in order: first the model is loaded, then the bias is declared active.
        LogCapture log(testing::kMultilingualLogCategory);
        manager.setVocabularyTerms(kTorvik);
        EXPECT_EQ(log.messages(), (std::vector<std::string>{loadedLine, activeLine}));
        EXPECT_TRUE(manager.loadedModels().decoderJoint);
        EXPECT_TRUE(manager.canApplyVocabularyBias());
    }
    {
        // A package that does not read: the warning, then no bias.
        const auto broken = folder("argmax-and-broken-package", {"decoder_joint_argmax"});
        // The writer makes a folder either all packages or all compiled models. The mixed folder
        // needed here is put together by moving one package out of a second set.
        const auto packages = folder("packages", {"decoder_joint"}, true);
        fs::rename(packages / "decoder_joint.mlpackage", broken / "decoder_joint.mlpackage");
        // One byte is left of the manifest, so the package exists and is tried, but cannot be
        // parsed.
        fs::resize_file(broken / "decoder_joint.mlpackage" / "Manifest.json", 1);
        Manager manager;
        manager.loadModels(broken);
        LogCapture log(testing::kMultilingualLogCategory);
        manager.setVocabularyTerms(kTorvik);
        const auto lines = log.messages();
        // Stops the test before the indexing below if a line is absent.
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Compiling decoder_joint.mlpackage to .mlmodelc (first run only)...");
        EXPECT_TRUE(lines[1].starts_with("Custom vocabulary: failed to load decoder_joint from " + broken.string() + ": "))
            << lines[1];
        EXPECT_EQ(lines[2], disabledLine);
        // Warnings and errors are both captured under the error type, so this counts the failed
        // load and the disabled notice, but not the compiling line.
        EXPECT_EQ(log.messages(foundation::SystemLogType::error).size(), 2u);  // a warning and an error
        EXPECT_FALSE(manager.canApplyVocabularyBias());
        EXPECT_EQ(manager.vocabularyCandidates(), std::nullopt);
    }
    {
        Manager manager;
        manager.loadModels(folder("argmax-only", {"decoder_joint_argmax"}));
        LogCapture log(testing::kMultilingualLogCategory);
        manager.setVocabularyTerms(kTorvik);
        // With no merged model on disk there is nothing to try, so no compile or load-failure line
        // comes before the notice.
        EXPECT_EQ(log.messages(), std::vector<std::string>{disabledLine});
        EXPECT_EQ(manager.vocabularyCandidates(), std::nullopt);
    }
}

TEST_F(NemotronMultilingualVocabularyFolders, TheBiasAppliesOnlyWithALogitsProducingStepDecoder) {
    struct Case {
        const char* name;
        std::set<std::string> kept;
        bool applies;
    };
    // Building a bias and being able to apply it are separate. The first set gets candidates but
    // cannot use them, whereas a folder with only the fused arg-max model, tested above, gets no
    // candidates at all.
    const Case cases[] = {
        {"b3-only", {"decoder_joint_noencproj"}, false},
        {"merged", {"decoder_joint"}, true},
        {"bare-pair", {"decoder", "joint"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Manager manager;
        manager.setVocabularyTerms(kTorvik);  // before loading: no tokenizer, no bias
        EXPECT_EQ(manager.vocabularyCandidates(), std::nullopt);
        // The terms set before loading are remembered and turned into candidates once the
        // tokenizer is there, so callers may set the vocabulary and load in either order.
        manager.loadModels(folder(c.name, c.kept));  // loading builds it
        EXPECT_NE(manager.vocabularyCandidates(), std::nullopt);
        EXPECT_EQ(manager.canApplyVocabularyBias(), c.applies);
    }
}

}  // namespace
}  // namespace velomir

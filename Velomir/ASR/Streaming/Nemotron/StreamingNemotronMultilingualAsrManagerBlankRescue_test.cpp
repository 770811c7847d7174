// The blank-span rescue's second pass failing: the live stream's state comes back, none of the
// pass's tokens stay, the chunk that closed the span is not decoded again, and the error reaches
// the caller.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gtest/gtest.h>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::blankrescuetest {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using testing::ScopedVariable;
using testing::ScratchFolder;

constexpr std::size_t kChunk = 17920;
constexpr std::int64_t kHello = 0, kWorld = 1;

TEST(StreamingNemotronMultilingualBlankRescue, AFailingSecondPassRestoresTheStreamAndKeepsNoTokenOfItsOwn) {
    ScratchFolder scratch;
    // The step loop decodes by B1; the speculative path's batched joint gives no logits, so a
    // chunk that takes that path fails.
    mlbundle::writeNemotronMultilingualBundles(
        scratch.path(), {.droppedModels = testing::modelsAllBut({"encoder", "decoder_joint", "decoder", "joint",
                                                                  "joint_noencproj_batched"}),
                         .droppedOutputs = {{"joint_noencproj_batched", {"logits"}}}});
    ScopedVariable speculative("VELOMIR_ENABLE_SMART_SPECULATIVE", "false");
    Manager manager;
    manager.loadModels(scratch.path());
    // The live chunk decodes by the step loop; the speculative path is switched on once it has
    // reported, so the second pass of the span it closed takes the failing path.
    int partials = 0;
    manager.setPartialCallback([&](const std::string&) {
        ++partials;
        ::setenv("VELOMIR_ENABLE_SMART_SPECULATIVE", "1", 1);
    });
    // "▁Hello" at frames 3 and 4, then again at 10 and 11: a repeat, blank to the live stream.
    std::vector<mlbundle::EouCell> cells;
    for (const std::int64_t cell : {3, 4, 10, 11}) cells.push_back({cell, std::size_t(kHello)});
    const auto audio = mlbundle::eouScriptedAudio(cells, kChunk);

    try {
        manager.processAudio(audio);
        FAIL() << "the second pass did not fail";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Speculative joint_noencproj_batched failed");
    }
    EXPECT_EQ(manager.detectedBlankSpanCount(), 1);
    EXPECT_EQ(manager.blankRescueCount(), 0);
    EXPECT_EQ(partials, 1);
    EXPECT_EQ(manager.currentTranscript(), "Hello");
    ASSERT_EQ(manager.tokenTimings().size(), 1u);
    EXPECT_DOUBLE_EQ(manager.tokenTimings()[0].startTime, 0.24);
    EXPECT_EQ(manager.chunkCount(), 1);
    EXPECT_EQ(manager.processedChunks(), 1);
    EXPECT_EQ(manager.pendingSampleCount(), 0u);
    const auto state = manager.streamState();
    EXPECT_EQ(state.lastToken, kHello);
    EXPECT_EQ(std::int64_t(state.cacheLen->value(0)), 8);

    // The live stream goes on from where it was: its time base, callback and decoder state.
    ScopedVariable stepLoop("VELOMIR_ENABLE_SMART_SPECULATIVE", "false");
    const auto next = mlbundle::eouScriptedAudio({{2, std::size_t(kWorld)}}, kChunk);
    manager.processAudio(next);
    EXPECT_EQ(partials, 2);
    EXPECT_EQ(manager.currentTranscript(), "Hello world");
    ASSERT_EQ(manager.tokenTimings().size(), 2u);
    EXPECT_DOUBLE_EQ(manager.tokenTimings()[1].startTime, 1.28);
    EXPECT_EQ(manager.processedChunks(), 2);
}

}  // namespace
}  // namespace velomir::blankrescuetest

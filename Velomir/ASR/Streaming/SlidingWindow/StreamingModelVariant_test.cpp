// The catalogue of streaming models: ids and names in their order, each family's chunk setting,
// and the recognizer each case builds with the configuration it was given.
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"

#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using V = StreamingModelVariant;

// Checks the catalogue position by position: a new case needs its row here at the place where
// allCases lists it, or the rows after it fail as well.
TEST(StreamingModelVariant, ListsElevenCasesWithTheirNamesFamiliesAndRepositories) {
    struct Row {
        V variant;
        const char *id, *name;
        StreamingEngineFamily family;
        Repo repo;
    };
    using F = StreamingEngineFamily;
    // The five Unified rows share one repository, so a repository alone does not identify a
    // variant; id and name do.
    const Row rows[] = {
        {V::parakeetEou160ms, "parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", F::parakeetEou, Repo::parakeetEou160},
        {V::parakeetEou320ms, "parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", F::parakeetEou, Repo::parakeetEou320},
        {V::parakeetEou1280ms, "parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", F::parakeetEou, Repo::parakeetEou1280},
        {V::nemotron2240ms, "nemotron-2240ms", "Nemotron 0.6B (2240ms)", F::nemotron, Repo::nemotronStreaming2240},
        {V::nemotron1120ms, "nemotron-1120ms", "Nemotron 0.6B (1120ms)", F::nemotron, Repo::nemotronStreaming1120},
        {V::nemotron560ms, "nemotron-560ms", "Nemotron 0.6B (560ms)", F::nemotron, Repo::nemotronStreaming560},
        {V::parakeetUnified2080ms, "parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", F::parakeetUnified, Repo::parakeetUnified},
        {V::parakeetUnified1120ms, "parakeet-unified-1120ms", "Parakeet Unified 0.6B (1120ms)", F::parakeetUnified, Repo::parakeetUnified},
        {V::parakeetUnified320ms, "parakeet-unified-320ms", "Parakeet Unified 0.6B (320ms)", F::parakeetUnified, Repo::parakeetUnified},
        {V::parakeetUnified640ms, "parakeet-unified-640ms", "Parakeet Unified 0.6B (640ms)", F::parakeetUnified, Repo::parakeetUnified},
        {V::parakeetUnifiedOffline15s, "parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)",
         F::parakeetUnified, Repo::parakeetUnified},
    };
    const auto cases = allCases<V>();
    // A hard stop, because the loop below indexes `rows` with the position in `cases`: a longer
    // catalogue would read past the end of the array.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(cases[i], row.variant) << row.id;
        EXPECT_EQ(rawValue(row.variant), row.id);
        // Together with the line before, this holds the id to a round trip: the case gives the
        // text and the text gives the same case back.
        EXPECT_EQ(fromRawValue<V>(row.id), row.variant);
        EXPECT_EQ(displayName(row.variant), row.name);
        EXPECT_EQ(engineFamily(row.variant), row.family) << row.id;
        EXPECT_EQ(repo(row.variant), row.repo) << row.id;
        // Presence must match the family in both directions: parakeetEou320ms has an
        // end-of-utterance size and no Nemotron size, nemotron560ms the reverse, and a Unified
        // case has neither.
        EXPECT_EQ(eouChunkSize(row.variant).has_value(), row.family == F::parakeetEou) << row.id;
        EXPECT_EQ(nemotronChunkSize(row.variant).has_value(), row.family == F::nemotron) << row.id;
        // A Unified recognizer names itself as the catalogue does (the others name the geometry
        // they have loaded).
        if (row.family == F::parakeetUnified) {
            EXPECT_EQ(createManager(row.variant)->displayName(), row.name);
        }
    }
    // Ids match whole: "nemotron" begins three ids but is none of them.
    for (const char* family : {"parakeet-eou", "parakeet-unified", "nemotron", ""}) EXPECT_EQ(fromRawValue<V>(family), std::nullopt);
    // The text that was no variant a line earlier is a family here, since each enum is looked up
    // in its own table.
    EXPECT_EQ(fromRawValue<StreamingEngineFamily>("parakeet-unified"), F::parakeetUnified);
}

// createManager returns the streaming protocol's type, so the casts below find out which concrete
// recognizer was built before its settings are read.
TEST(StreamingModelVariant, BuildsEachRecognizerWithItsSettingAndTheGivenConfiguration) {
    EXPECT_EQ(unifiedConfig(V::parakeetUnified640ms), UnifiedConfig::standard(7, 1));
    // No geometry here does not mean the case is not Unified: the offline batch's 13 and 13 come
    // from createManager, as the next checks show.
    EXPECT_EQ(unifiedConfig(V::parakeetUnifiedOffline15s), std::nullopt);
    const auto offline = createManager(V::parakeetUnifiedOffline15s);
    // The pointer form of the cast gives null for another type, so the assertion can end the test
    // before `batch` is used; `offline` keeps ownership.
    const auto* batch = dynamic_cast<const UnifiedAsrManager*>(offline.get());
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->config(), UnifiedConfig::standard(13, 13));
    EXPECT_EQ(batch->encoderPrecision(), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(batch->mlConfiguration(), coreml::MLModelConfiguration{}) << "a plain new configuration";

    // Differs from the plain configuration, which uses all compute units, so the equalities below
    // hold only if the given value reached the recognizer.
    coreml::MLModelConfiguration cpuOnly;
    cpuOnly.computeUnits = coreml::MLComputeUnits::cpuOnly;
    const auto unified = createManager(V::parakeetUnified640ms, cpuOnly);
    const auto* stream = dynamic_cast<const StreamingUnifiedAsrManager*>(unified.get());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->mlConfiguration(), cpuOnly);
    EXPECT_EQ(stream->config(), UnifiedConfig::standard(7, 1));
    const auto nemotron = createManager(V::nemotron560ms, cpuOnly);
    // Asserted with the pointer form first, because the reference form on the next line throws
    // std::bad_cast on a mismatch.
    ASSERT_NE(dynamic_cast<const StreamingNemotronAsrManager*>(nemotron.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const StreamingNemotronAsrManager&>(*nemotron).mlConfiguration(), cpuOnly);
    const auto eou = createManager(V::parakeetEou320ms, cpuOnly);
    ASSERT_NE(dynamic_cast<const StreamingEouAsrManager*>(eou.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const StreamingEouAsrManager&>(*eou).configuration(), cpuOnly);
}

}  // namespace
}  // namespace velomir

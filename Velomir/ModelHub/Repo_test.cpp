/*
 * Pins the texts that the Repo and ParakeetEncoderPrecision enumerations translate to and from.
 * The repository test walks a table of expected values in step with allRepos(), so a new, removed
 * or reordered repository needs the same change in the table. A second test feeds in near misses
 * to show that the lookup from text is exact. The last one fixes the precisions' order, raw values
 * and model file names. Nothing here touches the network or the disk.
 */
#include "Velomir/ModelHub/Repo.hpp"

#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace velomir {
namespace {

// One row holds the expected answers for one repository. In rows without a sub-path the raw value
// equals the remote path; in rows with one, the raw value is the remote path plus a slash and a
// further part.
struct Expected {
    Repo repo;
    // Identifies the repository in text and must be unique, since repoFromRawValue has to lead
    // back to this very row. Its last part is usually the sub-path, but the nemotronStreaming rows
    // differ: the raw value ends in "2240ms" where the sub-path is "nemotron_coreml_2240ms".
    const char* rawValue;
    // Several rows may share one remote path and differ in the sub-path alone, as the three
    // parakeetEou rows do, so it cannot serve as a key.
    const char* remotePath;
    const char* subPath;  // null when absent
    // The expected folder name is independent of the other columns. It may itself contain a slash,
    // as in "parakeet-eou-streaming/160ms", and it may leave the sub-path out, as "styletts2"
    // does.
    const char* folderName;
};

// The whole repository table, in declaration order.
const Expected kTable[] = {
    {Repo::dorvexForms, "Tessolin/dorvex-forms-coreml", "Tessolin/dorvex-forms-coreml", nullptr, "dorvex-forms"},
    {Repo::vad, "Tessolin/silero-vad-coreml", "Tessolin/silero-vad-coreml", nullptr, "silero-vad"},
    {Repo::localVqe, "Tessolin/localvqe-coreml", "Tessolin/localvqe-coreml", nullptr, "localvqe"},
    {Repo::parakeetV3, "Tessolin/parakeet-tdt-0.6b-v3-coreml", "Tessolin/parakeet-tdt-0.6b-v3-coreml", nullptr, "parakeet-tdt-0.6b-v3"},
    {Repo::parakeetRedux, "Tessolin/parakeet-redux-coreml", "Tessolin/parakeet-redux-coreml", nullptr, "parakeet-redux"},
    {Repo::parakeetUltra, "Tessolin/parakeet-ultra-coreml", "Tessolin/parakeet-ultra-coreml", nullptr, "parakeet-ultra"},
    {Repo::tavishe2, "Tessolin/tavishe-2-coreml", "Tessolin/tavishe-2-coreml", nullptr, "tavishe-2"},
    {Repo::parakeetV2, "Tessolin/parakeet-tdt-0.6b-v2-coreml", "Tessolin/parakeet-tdt-0.6b-v2-coreml", nullptr, "parakeet-tdt-0.6b-v2"},
    {Repo::parakeetCtc110m, "Tessolin/parakeet-ctc-110m-coreml", "Tessolin/parakeet-ctc-110m-coreml", nullptr, "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "Tessolin/parakeet-ctc-0.6b-coreml", "Tessolin/parakeet-ctc-0.6b-coreml", nullptr, "parakeet-ctc-0.6b-coreml"},
    {Repo::senseVoiceSmall, "Tessolin/sensevoice-small-coreml", "Tessolin/sensevoice-small-coreml", nullptr, "sensevoice-small"},
    {Repo::campPlus, "Tessolin/campplus-coreml", "Tessolin/campplus-coreml", nullptr, "campplus"},
    {Repo::fsmnVad, "Tessolin/fsmn-vad-coreml", "Tessolin/fsmn-vad-coreml", nullptr, "fsmn-vad"},
    {Repo::paraformerLargeZh, "Tessolin/paraformer-large-zh-coreml", "Tessolin/paraformer-large-zh-coreml", nullptr, "paraformer-large-zh"},
    {Repo::parakeetJa, "Tessolin/parakeet-0.6b-ja-coreml", "Tessolin/parakeet-0.6b-ja-coreml", nullptr, "parakeet-ja"},
    {Repo::parakeetEou160, "Tessolin/parakeet-realtime-eou-120m-coreml/160ms", "Tessolin/parakeet-realtime-eou-120m-coreml", "160ms", "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "Tessolin/parakeet-realtime-eou-120m-coreml/320ms", "Tessolin/parakeet-realtime-eou-120m-coreml", "320ms", "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "Tessolin/parakeet-realtime-eou-120m-coreml/1280ms", "Tessolin/parakeet-realtime-eou-120m-coreml", "1280ms", "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming2240, "Tessolin/nemotron-speech-streaming-en-0.6b-coreml/2240ms", "Tessolin/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_2240ms", "nemotron-streaming/2240ms"},
    {Repo::nemotronStreaming1120, "Tessolin/nemotron-speech-streaming-en-0.6b-coreml/1120ms", "Tessolin/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms", "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "Tessolin/nemotron-speech-streaming-en-0.6b-coreml/560ms", "Tessolin/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms", "nemotron-streaming/560ms"},
    {Repo::parakeetUnified, "Tessolin/parakeet-unified-en-0.6b-coreml", "Tessolin/parakeet-unified-en-0.6b-coreml", nullptr, "parakeet-unified-en-0.6b"},
    {Repo::nemotronMultilingual, "Tessolin/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", "Tessolin/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", nullptr, "nemotron-multilingual"},
    {Repo::diarizer, "Tessolin/speaker-diarization-coreml", "Tessolin/speaker-diarization-coreml", nullptr, "speaker-diarization"},
    {Repo::kokoro, "Tessolin/kokoro-82m-coreml", "Tessolin/kokoro-82m-coreml", nullptr, "kokoro"},
    {Repo::kokoroAne, "Tessolin/kokoro-82m-coreml/ANE", "Tessolin/kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::kokoroAneZh, "Tessolin/kokoro-82m-coreml/ANE-zh", "Tessolin/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::kokoroAneJa, "Tessolin/kokoro-82m-coreml/ANE-ja", "Tessolin/kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {Repo::sortformer, "Tessolin/diar-streaming-sortformer-coreml", "Tessolin/diar-streaming-sortformer-coreml", nullptr, "sortformer"},
    {Repo::nemotron3Diarization, "Tessolin/nemotron-3-diarization-coreml", "Tessolin/nemotron-3-diarization-coreml", nullptr, "nemotron-3-diarization"},
    {Repo::lseendAmi, "Tessolin/ls-eend-coreml/optimized/ami", "Tessolin/ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "Tessolin/ls-eend-coreml/optimized/ch", "Tessolin/ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "Tessolin/ls-eend-coreml/optimized/dih2", "Tessolin/ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "Tessolin/ls-eend-coreml/optimized/dih3", "Tessolin/ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "Tessolin/pocket-tts-coreml", "Tessolin/pocket-tts-coreml", nullptr, "pocket-tts"},
    {Repo::multilingualG2p, "Tessolin/charsiu-g2p-byt5-coreml", "Tessolin/charsiu-g2p-byt5-coreml", nullptr, "charsiu-g2p-byt5"},
    {Repo::parakeetTdtCtc110m, "Tessolin/parakeet-tdt-ctc-110m-coreml", "Tessolin/parakeet-tdt-ctc-110m-coreml", nullptr, "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "Tessolin/cohere-transcribe-03-2026-coreml/q8", "Tessolin/cohere-transcribe-03-2026-coreml", "q8", "cohere-transcribe/q8"},
    {Repo::canary1bV2, "Tessolin/canary-1b-v2-coreml", "Tessolin/canary-1b-v2-coreml", nullptr, "canary-1b-v2"},
    {Repo::styletts2, "Tessolin/StyleTTS-2-coreml/iteration_3/compiled", "Tessolin/StyleTTS-2-coreml", "iteration_3/compiled", "styletts2"},
    {Repo::supertonic3, "Tessolin/supertonic-3-coreml", "Tessolin/supertonic-3-coreml", nullptr, "supertonic-3"},
    {Repo::neuTts, "Tessolin/neutts-2e-coreml", "Tessolin/neutts-2e-coreml", nullptr, "neutts-2e"},
    {Repo::luxtts, "Tessolin/luxtts-coreml", "Tessolin/luxtts-coreml", nullptr, "luxtts"},
    {Repo::ostrelMicro, "Tessolin/ostrel-v2-coreml/micro", "Tessolin/ostrel-v2-coreml", "micro", "ostrel-v2-coreml/micro"},
    {Repo::ostrelNano, "Tessolin/ostrel-v2-coreml/nano", "Tessolin/ostrel-v2-coreml", "nano", "ostrel-v2-coreml/nano"},
    {Repo::lorimelInt8, "Tessolin/lorimel-8m-coreml/int8", "Tessolin/lorimel-8m-coreml", "int8", "lorimel-8m-coreml/int8"},
    {Repo::lorimelFp32, "Tessolin/lorimel-8m-coreml/fp32", "Tessolin/lorimel-8m-coreml", "fp32", "lorimel-8m-coreml/fp32"},
    {Repo::chatterbox, "Tessolin/chatterbox-multilingual-coreml", "Tessolin/chatterbox-multilingual-coreml", nullptr, "chatterbox-multilingual"},
    {Repo::chatterboxNano, "Tessolin/chatterbox-nano-coreml", "Tessolin/chatterbox-nano-coreml", nullptr, "chatterbox-nano"},
};

TEST(Repo, EveryCaseResolvesFromItsRawValueWithItsTableRow) {
    // An assertion rather than an expectation: the loop indexes allRepos() by table position, so
    // differing sizes must end the test before an index runs past the end.
    ASSERT_EQ(allRepos().size(), std::size(kTable));
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        const auto& row = kTable[i];
        // Adds the raw value to any failure message inside the loop, which would otherwise name
        // just the expressions and not the row.
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(allRepos()[i], row.repo);  // declaration order
        // Ends the test if the text is not recognised or leads to another repository, since the
        // reverse lookup is the basis of the round trip checked next.
        ASSERT_EQ(repoFromRawValue(row.rawValue), row.repo);
        EXPECT_EQ(rawValue(row.repo), row.rawValue);
        EXPECT_EQ(remotePath(row.repo), row.remotePath);
        // The null test comes first because a std::string must not be built from a null pointer. A
        // null column then expects an empty optional, which is different from an optional holding
        // "".
        EXPECT_EQ(subPath(row.repo), row.subPath ? std::optional<std::string>(row.subPath) : std::nullopt);
        EXPECT_EQ(folderName(row.repo), row.folderName);
        // The name is the raw value without its owner and first slash. Any later part stays, so
        // Repo::kokoroAne is expected to be named "kokoro-82m-coreml/ANE".
        EXPECT_EQ(rawValue(row.repo), "Tessolin/" + name(row.repo));
        // The diarizer is tied to a fixed commit while the other repositories follow their main
        // branch. The pattern checks the form and not the value, so moving to another commit needs
        // no change here. regex_match must cover the whole text: a shortened hash, capital letters
        // or a branch name would fail.
        if (row.repo == Repo::diarizer)
            EXPECT_TRUE(std::regex_match(revision(row.repo), std::regex("[0-9a-f]{40}")));
        else
            EXPECT_EQ(revision(row.repo), "main");
    }
}

TEST(Repo, RawValueMatchIsExact) {
    // Each text misses a real raw value in one way: no owner, the owner in lower case, a slash too
    // many at the end, the sub-path "nemotron_coreml_2240ms" in place of "2240ms", and nothing at
    // all. The last guards against an empty text being matched to some repository.
    for (const char* text : {"parakeet-tdt-0.6b-v3-coreml", "tessolin/parakeet-tdt-0.6b-v3-coreml",
                             "Tessolin/parakeet-tdt-0.6b-v3-coreml/",
                             "Tessolin/nemotron-speech-streaming-en-0.6b-coreml/nemotron_coreml_2240ms", ""})
        EXPECT_EQ(repoFromRawValue(text), std::nullopt) << text;
    // The counterpart of the rejected text above: the name ends in the raw value's "2240ms", not
    // in the sub-path.
    EXPECT_EQ(name(Repo::nemotronStreaming2240), "nemotron-speech-streaming-en-0.6b-coreml/2240ms");
}

TEST(ParakeetEncoderPrecision, RawValuesAndEncoderFiles) {
    // The order of the cases is part of the expectation. The parentheses around the array are
    // needed because the preprocessor would otherwise split the macro's arguments at the commas
    // inside the braces.
    EXPECT_EQ(allCases<ParakeetEncoderPrecision>(),
              (std::array{ParakeetEncoderPrecision::int8, ParakeetEncoderPrecision::int8V2,
                          ParakeetEncoderPrecision::int4, ParakeetEncoderPrecision::fp16}));
    EXPECT_EQ(fromRawValue<ParakeetEncoderPrecision>("int8-v2"), ParakeetEncoderPrecision::int8V2);
    // The enumerator's spelling is not a raw value. Text must use the hyphenated form "int8-v2",
    // and anything else gives an empty optional that the caller has to handle.
    EXPECT_EQ(fromRawValue<ParakeetEncoderPrecision>("int8V2"), std::nullopt);
    EXPECT_EQ(rawValue(ParakeetEncoderPrecision::int4), "int4");
    // The encoder file differs for each of the four precisions, so different encoders can lie side
    // by side in one folder. The int8 name carries no precision at all.
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int8), "Encoder.mlmodelc");
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int8V2), "Encoder_v2.mlmodelc");
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int4), "EncoderInt4.mlmodelc");
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::fp16), "EncoderFp16.mlmodelc");
    // The decoder and joint files vary less than the encoder: int8 is checked to use the plain
    // decoder name and int4 the plain joint name, while fp16 has files of its own for both.
    EXPECT_EQ(decoderFileName(ParakeetEncoderPrecision::int8), "Decoder.mlmodelc");
    EXPECT_EQ(decoderFileName(ParakeetEncoderPrecision::fp16), "DecoderFp16.mlmodelc");
    EXPECT_EQ(jointDecisionV3FileName(ParakeetEncoderPrecision::int4), "JointDecisionv3.mlmodelc");
    EXPECT_EQ(jointDecisionV3FileName(ParakeetEncoderPrecision::fp16), "JointDecisionv3Fp16.mlmodelc");
}

}  // namespace
}  // namespace velomir

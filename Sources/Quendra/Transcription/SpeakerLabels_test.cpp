// The speakers stage on the generated diarizer models: a recording of two synthetic voices gets
// its words labelled by the real offline diarizer, and every labelled format shows who spoke.
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/Diarization/Offline/testdata/GeneratedDiarizerModels.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"

#include <gtest/gtest.h>

namespace quendra::FileTranscription {
namespace {

// Recognizes one scripted word in the middle of each four-second turn.
class ScriptedRecognizer final : public FileRecognizer {
public:
    void prepare(const ModelDownloadObserver&) override {}
    std::vector<velomir::TokenTiming> recognize(const std::filesystem::path&, const std::function<void(double)>&) override {
        std::vector<velomir::TokenTiming> tokens;
        const char* words[] = {"\u2581First.", "\u2581Second.", "\u2581Third."};
        for (int turn = 0; turn < 3; ++turn) {
            velomir::TokenTiming token;
            token.token = words[turn];
            token.startTime = 4.0 * turn + 1.5;
            token.endTime = 4.0 * turn + 2.0;
            tokens.push_back(token);
        }
        return tokens;
    }
};

TEST(SpeakerLabels, TheOfflineDiarizerLabelsTwoVoices) {
    testing::TemporaryHome home;
    velomir::testmodels::cacheGeneratedDiarizerModels(velomir::MLModelConfigurationUtils::defaultModelsDirectory());
    velomir::ModelHub::setOfflineMode(true);  // the cached models only: nothing may be downloaded
    const auto recording = home.root() / "interview.wav";
    {
        avfoundation::WAVFileWriter writer(recording, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        writer.write(mlbundle::twoVoiceRecording({}, {{0, 4.0}, {1, 4.0}, {0, 4.0}}));
        writer.close();
    }
    Engines engines = defaultEngines();
    engines.makeRecognizer = [] { return std::make_unique<ScriptedRecognizer>(); };
    engines.dictionary = [] { return std::vector<DictionaryEntry>{}; };
    const Transcript transcript = transcribe(recording, true, {}, engines);
    velomir::ModelHub::setOfflineMode(false);

    EXPECT_EQ(transcript.speakerCount, 2);
    EXPECT_EQ(transcript.render(TranscriptFormat::text), "Speaker 1: First.\n\nSpeaker 2: Second.\n\nSpeaker 1: Third.\n");
    EXPECT_EQ(transcript.render(TranscriptFormat::vtt),
              "WEBVTT\n\n00:00:01.500 --> 00:00:02.200\n<v Speaker 1>First.\n\n00:00:05.500 --> 00:00:06.200\n"
              "<v Speaker 2>Second.\n\n00:00:09.500 --> 00:00:10.200\n<v Speaker 1>Third.\n");
    EXPECT_NE(transcript.render(TranscriptFormat::markdown).find("**Speaker 2** \u00B7 `00:05`"), std::string::npos);
}

}  // namespace
}  // namespace quendra::FileTranscription

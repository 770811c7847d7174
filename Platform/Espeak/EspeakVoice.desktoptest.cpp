// The system voice speaking into the speakers' null sink of scripts/desktop-test.
#include "Platform/Espeak/EspeakVoice.hpp"

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioOutput.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"

namespace espeakdesktop {
namespace {

// Only the text is set; the other fields keep the defaults the type gives them.
avfoundation::Utterance utterance(std::string text) {
    avfoundation::Utterance made;
    made.text = std::move(text);
    return made;
}

class EspeakVoiceOnTheSpeakers : public ::testing::Test {
protected:
    // The order matters: the output connects on the loop first, since the voice is made on both.
    // Each ASSERT ends the setup at once, so a failed connection is never dereferenced.
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        output = pulsedesktop::PulseAudioOutput::connect(loop);
        ASSERT_TRUE(output);
        voice = EspeakVoice::make(loop, *output);
        ASSERT_TRUE(voice);
    }
    foundation::RunLoop loop;
    soundtesting::LoopWaker waker{loop};
    std::unique_ptr<pulsedesktop::PulseAudioOutput> output;
    // Declared last and so destroyed first: its destructor stops speaking while the output and the
    // loop still exist.
    std::unique_ptr<EspeakVoice> voice;
};

TEST_F(EspeakVoiceOnTheSpeakers, SpeaksASentenceWordByWord) {
    const std::string text = "Hello there, this is the system voice.";
    std::vector<std::string> words;
    // Empty until the completion runs, so a wait that times out is told apart from speech that
    // ended unfinished.
    std::optional<bool> finished;
    auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.5, [&] {
        voice->speak(utterance(text), [&](bool done) { finished = done; },
                     [&](avfoundation::SpokenWord word) { words.push_back(text.substr(word.offset, word.length)); });
        EXPECT_TRUE(voice->isSpeaking());
        loop.runUntil([&] { return finished.has_value(); }, 10);
    });
    ASSERT_EQ(finished, true);
    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_EQ(words, (std::vector<std::string>{"Hello", "there", "this", "is", "the", "system", "voice"}));
    EXPECT_GT(soundtesting::rms(heard.data(), heard.size()), 0.01);
}

TEST_F(EspeakVoiceOnTheSpeakers, StoppingEndsTheUtterance) {
    // A list rather than a flag, so that a second completion call would show as a second entry.
    std::vector<bool> ends;
    int words = 0;
    voice->speak(utterance("This sentence is long enough to be stopped before its last word is said."),
                 [&](bool done) { ends.push_back(done); }, [&](avfoundation::SpokenWord) { ++words; });
    // Two words begun prove that speech is under way before it is stopped.
    ASSERT_TRUE(loop.runUntil([&] { return words >= 2; }, 10));
    voice->stopSpeaking();
    EXPECT_FALSE(voice->isSpeaking());
    // The loop keeps running after the stop so that a late completion or word callback would still
    // be counted.
    loop.runFor(1.0);
    EXPECT_EQ(ends, std::vector<bool>{false});
    // The sentence has 14 words; a bound of 10 leaves room for words announced around the stop.
    EXPECT_LT(words, 10);
}

}  // namespace
}  // namespace espeakdesktop

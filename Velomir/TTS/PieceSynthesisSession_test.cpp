#include "Velomir/TTS/PieceSynthesisSession.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velomir {
namespace {

// An engine whose speech for a text is one sample a byte at 100 Hz, so that a frame (80 ms)
// holds 8; it records what it was asked to say.
class ByteVoice final : public SpeechSynthesizer {
public:
    SynthesizedSpeech synthesize(const std::string& text, const SynthesisOptions&) override {
        said.push_back(text);
        return {std::vector<float>(text.size(), 0.5f), 100};
    }
    std::vector<std::string> said;
};

struct Read {
    std::vector<int> pieces;  // each frame's
    std::size_t samples = 0;
};

Read readAll(SynthesisSession& session) {
    Read read;
    while (const auto frame = session.next()) {
        EXPECT_LE(frame->samples.size(), 8u);
        EXPECT_EQ(frame->sampleRate, 100);
        read.pieces.push_back(frame->piece);
        read.samples += frame->samples.size();
    }
    return read;
}

// Blank pieces are passed over and not counted; each piece's speech comes whole in frames of
// 80 ms; only a long first piece is said as its first clause, then the rest.
TEST(PieceSynthesisSession, SaysEachPieceInFramesAndALongFirstPieceClauseFirst) {
    const std::string longFirst = "The build passed on the first try, and every check in the self-test is green.";
    struct Case {
        const char* name;
        std::vector<std::string> sent;
        std::vector<std::string> said;
        std::vector<int> pieces;
    };
    const std::vector<Case> cases = {
        {"short pieces, a blank one among them", {"Hello there.", " \n", "Bye."}, {"Hello there.", "Bye."},
         {0, 0, 1}},
        {"a long first piece", {longFirst, "Next, then."},
         {"The build passed on the first try,", "and every check in the self-test is green.", "Next, then."},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"a long first piece without a clause mark",
         {"Every check in the self-test is green and the build passed on its first try."},
         {"Every check in the self-test is green and the build passed on its first try."},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a mark too near the start or the end",
         {"Yes, the build passed on the first try and every check is green, ok."},
         {"Yes, the build passed on the first try and every check is green, ok."}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a long later piece stays whole", {"Hi.", longFirst}, {"Hi.", longFirst},
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteVoice voice;
        const auto session = voice.startSession({});
        for (const auto& piece : c.sent) session->send(piece);
        session->finishInput();
        session->send("Too late.");
        const auto read = readAll(*session);
        EXPECT_EQ(voice.said, c.said);
        EXPECT_EQ(read.pieces, c.pieces);
        std::size_t bytes = 0;
        for (const auto& text : c.said) bytes += text.size();
        EXPECT_EQ(read.samples, bytes);
    }
}

// A reader waiting for a piece while the input is open is ended by a cancel from another
// thread; frames already made are dropped.
TEST(PieceSynthesisSession, ACancelEndsTheFramesWithTheInputStillOpen) {
    ByteVoice voice;
    const auto session = voice.startSession({});
    session->send("A piece of twenty-six bytes.");
    ASSERT_TRUE(session->next());
    session->cancel();
    EXPECT_FALSE(session->next());

    const auto waiting = voice.startSession({});
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        waiting->cancel();
    });
    EXPECT_FALSE(waiting->next());
    canceller.join();
}

}  // namespace
}  // namespace velomir

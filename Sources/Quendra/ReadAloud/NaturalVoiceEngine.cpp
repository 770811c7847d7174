/*
 * Puts two speech engines behind one session interface, so that a reader can send text pieces and
 * pull tagged audio frames without knowing which engine speaks. The Pocket classes pass each call
 * on to the engine's own session. The Kokoro session keeps a queue of pieces instead: send(),
 * finishInput() and cancel() change shared state under a mutex and wake the reader, and next()
 * takes a piece, synthesizes it and cuts it into frames. The two factory functions at the end are
 * how outside code gets either engine.
 */
#include "Sources/Quendra/ReadAloud/NaturalVoiceEngine.hpp"

#include "Velomir/TTS/Kokoro/KokoroAneManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quendra {
namespace {

class PocketSession final : public VoiceSession {
public:
    explicit PocketSession(std::shared_ptr<velomir::PocketTtsSession> session) : session_(std::move(session)) {}
    void send(std::string text) override { session_->send(std::move(text)); }
    void finishInput() override { session_->finishInput(); }
    std::optional<VoiceFrame> next() override {
        auto frame = session_->frames().next();
        if (!frame) return std::nullopt;
        // The index stays optional here: a frame without one belongs to the same piece as the
        // frame before it.
        return VoiceFrame{std::move(frame->samples), frame->utteranceIndex};
    }
    void cancel() override { session_->cancel(); }

private:
    std::shared_ptr<velomir::PocketTtsSession> session_;
};

class PocketEngine final : public NaturalVoiceEngine {
public:
    explicit PocketEngine(std::shared_ptr<velomir::PocketTtsManager> manager) : manager_(std::move(manager)) {}
    std::shared_ptr<VoiceSession> makeSession(const std::string& voice, float temperature) override {
        return std::make_shared<PocketSession>(manager_->makeSession(voice, std::nullopt, temperature));
    }
    std::shared_ptr<velomir::PocketTtsManager> pocket() const override { return manager_; }

private:
    std::shared_ptr<velomir::PocketTtsManager> manager_;
};

// The pieces are synthesized by the reader's own next(), one at a time, as their frames are
// wanted (it waits for a piece while the input is open); blank pieces are passed over and not
// counted, as the Pocket session does.
class KokoroSession final : public VoiceSession {
public:
    KokoroSession(std::shared_ptr<velomir::KokoroAneManager> manager, std::string voice)
        : manager_(std::move(manager)), voice_(std::move(voice)) {}

    void send(std::string text) override {
        {
            std::lock_guard lock(mutex_);
            // A piece sent after finishInput() is dropped, because the reader may already have
            // found the queue empty and ended.
            if (finished_) return;
            pieces_.push_back(std::move(text));
        }
        arrived_.notify_all();
    }
    void finishInput() override {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        arrived_.notify_all();
    }
    std::optional<VoiceFrame> next() override {
        // Checked before each frame, so after a cancel the frames still waiting in frames_ are not
        // handed out.
        while (!cancelled_) {
            if (!frames_.empty()) {
                auto frame = std::move(frames_.front());
                frames_.pop_front();
                return frame;
            }
            std::string piece;
            {
                std::unique_lock lock(mutex_);
                // The wait ends for a piece, the end of input or a cancel. An empty queue
                // afterwards means that nothing more will be spoken, while pieces queued before
                // finishInput() are still taken one by one.
                arrived_.wait(lock, [this] { return !pieces_.empty() || finished_ || cancelled_; });
                if (pieces_.empty()) return std::nullopt;
                piece = std::move(pieces_.front());
                pieces_.pop_front();
            }
            // The cast to unsigned char matters: bytes of non-ASCII UTF-8 text are above 127 and
            // would compare as negative, hence blank, where char is signed. An empty piece counts
            // as blank too.
            if (std::all_of(piece.begin(), piece.end(), [](unsigned char c) { return c <= ' '; })) continue;
            // Runs without the mutex held, so send(), finishInput() and cancel() need not wait for
            // a synthesis to end.
            const auto speech = manager_->synthesizeDetailed(piece, voice_);
            const int index = spoken_++;
            // The last frame may be shorter: 5000 samples give frames of 1920, 1920 and 1160, all
            // with the same index.
            for (std::size_t start = 0; start < speech.samples.size(); start += kVoiceFrameSamples) {
                const auto end = std::min(speech.samples.size(), start + kVoiceFrameSamples);
                frames_.push_back({std::vector<float>(speech.samples.begin() + std::ptrdiff_t(start),
                                                      speech.samples.begin() + std::ptrdiff_t(end)),
                                   index});
            }
        }
        return std::nullopt;
    }
    void cancel() override {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex although it is atomic. Otherwise the change and its notification
            // could fall between the reader's test of the condition and its sleep, and the reader
            // would miss both.
            cancelled_ = true;
        }
        arrived_.notify_all();
    }

private:
    std::shared_ptr<velomir::KokoroAneManager> manager_;
    const std::string voice_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> pieces_;
    bool finished_ = false;
    std::atomic<bool> cancelled_ = false;
    std::deque<VoiceFrame> frames_;  // the reader's own
    int spoken_ = 0;
};

class KokoroEngine final : public NaturalVoiceEngine {
public:
    explicit KokoroEngine(std::shared_ptr<velomir::KokoroAneManager> manager) : manager_(std::move(manager)) {}
    std::shared_ptr<VoiceSession> makeSession(const std::string& voice, float) override {
        return std::make_shared<KokoroSession>(manager_, voice);
    }

private:
    std::shared_ptr<velomir::KokoroAneManager> manager_;
};

}  // namespace

std::shared_ptr<NaturalVoiceEngine> pocketVoiceEngine(std::shared_ptr<velomir::PocketTtsManager> manager) {
    return std::make_shared<PocketEngine>(std::move(manager));
}

std::shared_ptr<NaturalVoiceEngine> kokoroVoiceEngine(std::shared_ptr<velomir::KokoroAneManager> manager) {
    return std::make_shared<KokoroEngine>(std::move(manager));
}

}  // namespace quendra

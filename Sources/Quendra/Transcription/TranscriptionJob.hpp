#pragma once
// The "Transcribe a File" window's one job: a file transcribed on a thread of its own under its
// own cancellation token, its stage and fraction posted to the main loop (and applied only while
// it still runs), then the transcript, or the failure's sentence. One runs at a time: a start
// cancels the one before. Everything but the transcription itself happens on the main loop.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace foundation {
class Executor;
}

namespace quendra {

class KeyValueStore;

class TranscriptionJob {
public:
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct Running {
        std::string file;  // the file's name with its extension
        FileTranscription::Stage stage = FileTranscription::Stage::reading;
        double fraction = 0;
        bool operator==(const Running&) const = default;
    };
    struct Done {
        std::shared_ptr<const Transcript> transcript;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Empty, Running, Done, Failed>;

    using Transcribe = std::function<Transcript(const std::filesystem::path& file, bool speakers,
                                                const FileTranscription::Progress& progress)>;
    using Log = std::function<void(const std::string&)>;

    // `defaults` keeps "labelSpeakers"; `transcribe` is FileTranscription::transcribe unless a
    // test gives another.
    TranscriptionJob(KeyValueStore& defaults, foundation::Executor& mainLoop, Transcribe transcribe, Log log);
    // The application's job: the standard defaults, the main run loop, the application log.
    static TranscriptionJob& shared();
    // Cancels a running transcription and waits for its thread.
    ~TranscriptionJob();
    TranscriptionJob(const TranscriptionJob&) = delete;
    TranscriptionJob& operator=(const TranscriptionJob&) = delete;

    const State& state() const { return state_; }
    bool isRunning() const { return std::holds_alternative<Running>(state_); }
    [[nodiscard]] foundation::Subscription subscribe(std::function<void()> observer);

    bool labelSpeakers() const;
    void setLabelSpeakers(bool on);

    void start(const std::filesystem::path& file);
    // Back to the drop zone at once; the transcription stops at its next check.
    void cancel();
    // After a finished transcript: back to the drop zone.
    void clear();

private:
    struct Run;
    void setState(State state);
    void finish(const std::shared_ptr<Run>& run, std::function<void()> apply);

    KeyValueStore& defaults_;
    foundation::Executor& mainLoop_;
    Transcribe transcribe_;
    Log log_;
    State state_ = Empty{};
    std::shared_ptr<Run> current_;
    std::vector<std::thread> threads_;
    foundation::ObserverList<> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "01:15 of audio · transcribed in 9.9s · 210 words · 3 speakers" (the speakers only when more
// than one was told apart).
std::string transcriptSummary(const Transcript& transcript);
// The label colour of speaker n (1-based; 7 is 1's again) as sRGB bytes.
struct SpeakerColour {
    int red, green, blue;
    bool operator==(const SpeakerColour&) const = default;
};
SpeakerColour speakerColour(int speaker);
// The extensions the open panel offers and the drop zone lists, in their order.
const std::vector<std::string>& acceptedTranscribeExtensions();

}  // namespace quendra

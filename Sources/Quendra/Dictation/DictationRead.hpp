#pragma once
// Reading aloud from the menu, the dictation key's stop, the read phrase and the wake listener:
// the one start of every read (a known text, else the selection asked on the selection queue,
// else the newest reply), nothing to read, the read that waits for the natural reading voice
// with its progress on the bar, the read itself with the menu's note, the reader's notes and its
// end, the headset kept in call mode for a read right after a dictation through it, and the
// answer to a read phrase while reading aloud is switched off. Main loop only.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

class DictationCore;
class Listener;
class MicKeepAlive;
class ReadingVoiceWait;
namespace ReadAloud {
class NewestReply;
}

class DictationRead {
public:
    // All must outlive the reading.
    struct Services {
        DictationCore& core;  // the menu's note, the bar, the selection queue, the last headset dictation
        ReadAloud::Speaker& speaker;
        MicKeepAlive& readCallHold;
        ReadAloud::NewestReply& newestReply;  // what a read without a selection reads
        Listener* listener;                   // a headset the wake listener keeps in call mode
    };
    // Connected once the reading is made.
    struct Hooks {
        // The natural reading voice's download state, which a read for that voice waits for;
        // without one such a read starts at once.
        ReadingVoiceWait* readingVoice = nullptr;
        // Loads the natural reading voice ahead of the read while its text is found, when it is
        // allowed and installed; returns at once.
        std::function<void(const std::string& reason)> prewarmVoice = {};
    };

    explicit DictationRead(Services services);
    ~DictationRead();
    DictationRead(const DictationRead&) = delete;
    DictationRead& operator=(const DictationRead&) = delete;

    Hooks hooks;

    // The menu's Read Aloud item: a read of the selection, or the stop of the one going on.
    void toggleReading();
    // Reads `text`, or without one the selection or the newest reply; `label` names it in the log.
    // The natural voice is asked to get ready first ("a read request").
    void startRead(std::optional<std::string> text, std::string label);
    void readFoundText(const std::optional<std::string>& text, const std::string& label);
    // A read phrase while reading aloud is off: said when it can be, else shown on the bar.
    void readCommandWhileOff(bool barShown);
    void stopReading(std::string_view reason);
    // A text is read, or waits for the reading voice.
    bool goesOn() const { return s_.speaker.isReading() || waitingRead_.has_value(); }
    bool waitsForVoice() const { return waitingRead_.has_value(); }

private:
    // The waiting read: `shown` says whether the bar shows its progress.
    void waitForReadingVoice(const std::string& prepared);
    void watchReadingVoice(foundation::UUID read, std::shared_ptr<bool> shown, const std::string& prepared);
    void readingVoiceProgress(const foundation::UUID& read, bool& shown, double fraction);
    void readWhenVoiceReady(const foundation::UUID& read, bool shown, const std::string& prepared, bool ready);
    void readNow(const std::string& prepared);
    void readAloudEnded();
    void readAloudNote(const ReadAloud::Speaker::Note& note);
    void holdHeadsetForReading();
    // The bar with no app under the name "Reading aloud" (with a plain live line when given).
    void showReadingLayout(const std::optional<std::string>& line);

    Services s_;
    DictationCore& core_ = s_.core;
    std::optional<foundation::UUID> waitingRead_;  // the read waiting for the reading voice
};

}  // namespace quendra

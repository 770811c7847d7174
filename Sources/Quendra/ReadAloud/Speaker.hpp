#pragma once
// What a dictation asks of reading aloud: whether a read is going on (the system voice speaking
// or a natural-voice run), and stopping it. Main loop only.
namespace quendra::ReadAloud {

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual bool isReading() const = 0;
    virtual void stop() = 0;
};

}  // namespace quendra::ReadAloud

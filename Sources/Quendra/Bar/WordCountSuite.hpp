#pragma once
// The word count suite ("word count: " lines, "word count: all passed"): counting texts, the
// bar's corner on real bars (off, on, its place, the waveform before it, the live speed and its
// calibrating mark, labels), growing dictations whose live text shows only their last words,
// and restarting the count. The bars live on in-memory panels; no setting is read or written.
namespace quendra::WordCount {

bool selfTest();

}  // namespace quendra::WordCount

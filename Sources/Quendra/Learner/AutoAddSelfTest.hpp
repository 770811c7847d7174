#pragma once
// The self-test suite of automatic dictionary additions: counting corrections into suggestions
// and words added by themselves, undo, files of older builds, phrases corrected over several
// looks, the new-word notices and the feature's settings. Main thread; writes nothing to disk.
namespace quendra::DictionaryAutoAdd {

bool selfTest();

}  // namespace quendra::DictionaryAutoAdd

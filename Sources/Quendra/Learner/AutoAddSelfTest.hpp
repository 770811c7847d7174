#pragma once
// The self-test suite of automatic dictionary additions: counting corrections into suggestions
// and words added by themselves, undo, files of older builds, phrases corrected over several
// looks, the new-word notices and the feature's settings, and, when the caller has a recording
// bar to give (the bar lives above this folder), when the bar lets clicks through; without it
// those checks print "skip" lines. Main thread; writes nothing to disk.
namespace quendra::DictionaryAutoAdd {

using BarChecks = void (*)(int& failures);

bool selfTest(BarChecks barChecks = nullptr);

}  // namespace quendra::DictionaryAutoAdd

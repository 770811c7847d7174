#pragma once
// A set made from the checkpoint by an earlier version asked the recognizer for a quarter second of
// silence before every recording, too little for speech that starts at the first sample (the model
// then appends a word at the end). The silence is the one part of such a set that differs from a
// set made now, and it lives in the preprocessor bundle's metadata entry: raising the entry there
// mends the set without a new download of the checkpoint.
#include <filesystem>

namespace velomir::ParakeetPrograms {

// Whether the preprocessor bundle `bundle` (its metadata.json) asked for less silence than a set
// made now; if so the entry is rewritten to today's (the file replaced atomically, everything
// else in it kept). A bundle without the entry, or whose metadata does not read as a bundle's,
// is left as it is.
bool raiseLeadingSilence(const std::filesystem::path& bundle);

}  // namespace velomir::ParakeetPrograms

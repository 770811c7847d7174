#pragma once
// Speaker turns as JSON: a list of {"speaker": text, "start": seconds, "end": seconds}, the form
// the driver's diarizer commands write and the error rate reads. Reading is strict (every key
// required, mistyped ones throw foundation::JSONReadError; unknown keys are ignored).
// Hidden and not installed, like the speaker coding beside it (VelomirDiarizationJSON).
#include "Velomir/Diarization/Streaming/DiarizationDER.hpp"

#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(hidden)
namespace velomir {

std::string speakerTurnsJSON(const std::vector<DERSpeakerSegment>& turns);
std::vector<DERSpeakerSegment> speakerTurnsFromJSON(std::string_view text);

}  // namespace velomir
#pragma GCC visibility pop

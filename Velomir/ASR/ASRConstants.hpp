#pragma once
// Fixed numbers of the recognizers' audio front end and model window, shared by every engine
// that feeds 16 kHz mono float samples to a transducer.
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace velomir::ASRConstants {

inline constexpr int sampleRate = 16000;
inline constexpr double maxModelDuration = 15.0;
inline constexpr int maxModelSamples = 240000;
inline constexpr double minimumAudioDuration = 0.3;
inline constexpr int melHopSize = 160;
inline constexpr int encoderSubsampling = 8;
inline constexpr int encoderHiddenSize = 1024;
inline constexpr int decoderHiddenSize = 640;
inline constexpr int samplesPerEncoderFrame = 1280;
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr std::string_view wordBoundaryMarker = "\u2581";
inline constexpr float minConfidence = 0.1f;
inline constexpr float maxConfidence = 1.0f;
inline constexpr std::array<int, 3> defaultPunctuationTokenIds = {7883, 7956, 8020};
// The preprocessor's metadata entry by which a set asks for silence before every recording it
// hears (LeadingSilence.hpp): seconds, from 0 to 1, in the C locale.
inline constexpr std::string_view leadingSilenceMetadataKey = "leading_silence_seconds";
// The set's leading silence in samples, from a preprocessor's metadata entry (0 without a valid one).
std::int64_t leadingSilenceSamples(const std::map<std::string, std::string>& metadata);
// The seam search's time tolerance and the first frame decoded after 2 s of carried context.
inline constexpr int contextFrames = 25;

// The three ASCII and three full-width sentence marks whose pieces count as punctuation.
const std::set<std::string>& punctuationMarks();

// Encoder frames covering a sample count: count / 1280, rounded up.
int encoderFrameCount(int samples);

// The 0.3 s minimum at a rate, truncated toward zero (16000 gives 4800).
int minimumSampleCount(int sampleRate);

// Ids whose piece, after one leading word mark or blank is dropped, is exactly one of the
// punctuation marks.
std::set<std::int64_t> punctuationTokenIds(const TokenVocabulary& vocabulary);

}  // namespace velomir::ASRConstants

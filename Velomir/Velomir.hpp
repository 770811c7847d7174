#pragma once
// The speech package's whole public interface.
#include "Platform/Platform.hpp"

#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"
#include "Velomir/Audio/AudioBuffer.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioConverterError.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Audio/AudioSource.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "Velomir/Audio/AudioStream.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/Diarization/AudioValidationResult.hpp"
#include "Velomir/Diarization/DiarizerError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

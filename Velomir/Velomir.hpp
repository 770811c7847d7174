#pragma once
// The speech package's whole public interface.
#include "Platform/Platform.hpp"

#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"
#include "Velomir/Diarization/AudioValidationResult.hpp"
#include "Velomir/Diarization/DiarizerError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/Audio/AudioMelSpectrogram.hpp"
#include "Velomir/Foundation/Audio/AudioPostProcessor.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"
#include "Velomir/Foundation/BKTree.hpp"
#include "Velomir/Foundation/StringUtils.hpp"
#include "Velomir/Foundation/SystemInfo.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"

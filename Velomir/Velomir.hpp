#pragma once
// The speech package's whole public interface.
#include "Platform/Platform.hpp"

#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"
#include "Velomir/Diarization/AudioValidationResult.hpp"
#include "Velomir/Diarization/DiarizerError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

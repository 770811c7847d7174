#pragma once
// Predictions that run side by side on several threads (the windows of one long recording) may
// take turns for their largest intermediates, so that they hold them one after another rather
// than all at once: while a LargeIntermediatesInTurn lives on a thread, the predictions that
// thread runs take turns with those of the other threads holding one (StorageRecycler.hpp).
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"

namespace coreml {

using LargeIntermediatesInTurn = mlprogram::StorageRecycler::TurnsForLargeBlocks;

}  // namespace coreml
